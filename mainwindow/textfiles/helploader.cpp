#include "mainwindow/textfiles/helploader.h"

#include "mainwindow/textfiles/helptext.h"
#include "platform/files/datafile.h"

#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <QThread>

namespace textfiles {

HelpLoader::HelpLoader(QObject* parent) : QObject(parent) {}

HelpLoader::~HelpLoader()
{
    for (const auto& worker : workers_)
        worker->wait();
}

void HelpLoader::load(const std::string& path)
{
    ++generation_;
    // Opened here first, without waiting: a FIFO or a device under the
    // name is a help file that cannot be read, like a missing one.
    plat::Result<plat::DataFile> file = plat::DataFile::open(path);
    if (!file) {
        emit notFound();
        return;
    }
    // A large one is read on the worker that lays it out.
    if (file.value().size() > static_cast<std::uint64_t>(kBackgroundBytes)) {
        loadInBackground(path);
        return;
    }
    const plat::Result<plat::FileHead> head = plat::readFileHead(file.value(), kMaxHelpBytes);
    if (!head) {
        emit notFound();
        return;
    }
    const std::vector<char>& bytes = head.value().bytes;
    emit textLoaded(helpTextForPanel(std::string_view(bytes.data(), bytes.size()), head.value().cut));
}

void HelpLoader::loadInBackground(const std::string& path)
{
    // An outdated load is left to finish on its own; its result is dropped.
    std::erase_if(workers_, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
    const quint64 generation = generation_;
    auto& worker = workers_.emplace_back(QThread::create([this, path, generation] {
        // The finished document travels in a queued call that is thrown away
        // unrun when the loader goes first; the shared owner frees it then.
        auto owner = std::make_shared<std::unique_ptr<QTextDocument>>();
        const plat::Result<plat::FileHead> head = plat::readFileHead(path, kMaxHelpBytes);
        if (head) {
            const std::vector<char>& bytes = head.value().bytes;
            auto document = std::make_unique<QTextDocument>();
            document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
            document->setPlainText(helpTextForPanel(std::string_view(bytes.data(), bytes.size()), head.value().cut));
            document->moveToThread(this->thread());
            *owner = std::move(document);
        }
        QMetaObject::invokeMethod(
            this, [this, owner, generation] { finish(std::move(*owner), generation); }, Qt::QueuedConnection);
    }));
    worker->start();
}

void HelpLoader::finish(std::unique_ptr<QTextDocument> document, quint64 generation)
{
    if (generation != generation_)
        return;
    if (!document) {
        emit notFound();
        return;
    }
    emit documentLoaded(document.release());
}

}  // namespace textfiles
