#include "mainwindow/textfiles/helploader.h"

#include "mainwindow/textfiles/helptext.h"
#include "platform/datafile.h"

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

namespace {

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

void HelpLoader::load(const QString& path)
{
    ++generation_;
    // Opened here first, without waiting: a FIFO or a device under the
    // name is a help file that cannot be read, like a missing one.
    plat::Result<plat::DataFile> file = plat::DataFile::open(nativePath(path));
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

void HelpLoader::loadInBackground(const QString& path)
{
    // An outdated load is left to finish on its own; its result is dropped.
    std::erase_if(workers_, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
    const quint64 generation = generation_;
    auto& worker = workers_.emplace_back(QThread::create([this, path, generation] {
        QTextDocument* document = nullptr;
        const plat::Result<plat::FileHead> head = plat::readFileHead(nativePath(path), kMaxHelpBytes);
        if (head) {
            const std::vector<char>& bytes = head.value().bytes;
            document = new QTextDocument;
            document->setDocumentLayout(new QPlainTextDocumentLayout(document));
            document->setPlainText(helpTextForPanel(std::string_view(bytes.data(), bytes.size()), head.value().cut));
            document->moveToThread(this->thread());
        }
        QMetaObject::invokeMethod(
            this, [this, document, generation] { finish(document, generation); }, Qt::QueuedConnection);
    }));
    worker->start();
}

void HelpLoader::finish(QTextDocument* document, quint64 generation)
{
    if (generation != generation_) {
        delete document;
        return;
    }
    if (!document) {
        emit notFound();
        return;
    }
    emit documentLoaded(document);
}

}  // namespace textfiles
