#include "mainwindow/textfiles/helploader.h"

#include "mainwindow/textfiles/helptext.h"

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

void HelpLoader::load(const QString& path)
{
    ++generation_;
    QFile file(path);
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok && file.size() > kBackgroundBytes) {
        loadInBackground(path);
        return;
    }
    QByteArray bytes;
    if (ok) {
        bytes = file.readAll();
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        emit notFound();
        return;
    }
    emit textLoaded(decodeHelpText(bytes));
}

void HelpLoader::loadInBackground(const QString& path)
{
    // An outdated load is left to finish on its own; its result is dropped.
    std::erase_if(workers_, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
    const quint64 generation = generation_;
    auto& worker = workers_.emplace_back(QThread::create([this, path, generation] {
        QFile file(path);
        QTextDocument* document = nullptr;
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (file.error() == QFileDevice::NoError) {
                document = new QTextDocument;
                document->setDocumentLayout(new QPlainTextDocumentLayout(document));
                document->setPlainText(decodeHelpText(bytes));
                document->moveToThread(this->thread());
            }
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
