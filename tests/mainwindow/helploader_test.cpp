// The help file's loader: a large file is prepared on a worker and arrives
// as a document; the document is never lost, whoever goes first.
#include "mainwindow/textfiles/helploader.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace {

// A help file above the loader's background size, first line "large".
QString writeLargeHelp(const QTemporaryDir& dir)
{
    QByteArray bytes("large\r\n");
    while (bytes.size() <= textfiles::HelpLoader::kBackgroundBytes)
        bytes += "a line of a long help text for the piano\r\n";
    const QString path = dir.filePath("help.tx");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

}  // namespace

class HelpLoaderTest : public QObject {
    Q_OBJECT
private slots:
    void largeFileArrivesAsADocument()
    {
        QTemporaryDir dir;
        const QString path = writeLargeHelp(dir);
        QVERIFY(!path.isEmpty());
        textfiles::HelpLoader loader;
        std::unique_ptr<QTextDocument> received;
        connect(&loader, &textfiles::HelpLoader::documentLoaded, this,
                [&received](QTextDocument* document) { received.reset(document); });
        QSignalSpy texts(&loader, &textfiles::HelpLoader::textLoaded);
        loader.load(path.toStdString());
        QCOMPARE(texts.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(received != nullptr, 60000);
        QCOMPARE(received->firstBlock().text(), QString("large"));
        QCOMPARE(received->thread(), thread());
    }

    // Only the last of two loads arrives; the first one's document is freed
    // (the sanitizer build reports it otherwise).
    void outdatedLoadArrivesNever()
    {
        QTemporaryDir dir;
        const QString path = writeLargeHelp(dir);
        QVERIFY(!path.isEmpty());
        textfiles::HelpLoader loader;
        std::vector<std::unique_ptr<QTextDocument>> received;
        connect(&loader, &textfiles::HelpLoader::documentLoaded, this,
                [&received](QTextDocument* document) { received.emplace_back(document); });
        loader.load(path.toStdString());
        loader.load(path.toStdString());
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), std::size_t(1), 60000);
        QTest::qWait(200);
        QCOMPARE(received.size(), std::size_t(1));
    }

    // The loader goes (the window closes) while its worker is still laying
    // out the text: nothing arrives afterwards, and the document finished
    // after the loader began to go is freed, not leaked.
    void loaderGoneBeforeItsResult()
    {
        QTemporaryDir dir;
        const QString path = writeLargeHelp(dir);
        QVERIFY(!path.isEmpty());
        int arrived = 0;
        {
            textfiles::HelpLoader loader;
            connect(&loader, &textfiles::HelpLoader::documentLoaded, this, [&arrived](QTextDocument* document) {
                ++arrived;
                delete document;
            });
            loader.load(path.toStdString());
        }
        QTest::qWait(100);
        QCOMPARE(arrived, 0);
    }
};

QTEST_MAIN(HelpLoaderTest)
#include "helploader_test.moc"
