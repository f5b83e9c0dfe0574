#include "platform/pulse/socketwatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>

Q_DECLARE_METATYPE(std::optional<plat::SocketPlace>)

namespace {

// Waits a little for the watch to have news, as the stream's main loop does.
bool newsWithin(const plat::SocketWatch& watch, int ms)
{
    pollfd p{watch.fd(), POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

}  // namespace

class SocketWatchTest : public QObject {
    Q_OBJECT
private slots:
    void place_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<plat::SocketPlace>>("place");
        QTest::newRow("a user's PulseAudio")
            << "/run/user/1000/pulse/native"
            << std::optional<plat::SocketPlace>(plat::SocketPlace{"/run/user/1000/pulse", "native", "/run/user/1000", "pulse"});
        QTest::newRow("a directory below the root")
            << "/tmp/native" << std::optional<plat::SocketPlace>(plat::SocketPlace{"/tmp", "native", "/", "tmp"});
        QTest::newRow("in the root itself") << "/native" << std::optional<plat::SocketPlace>();
        QTest::newRow("no directory") << "native" << std::optional<plat::SocketPlace>();
        QTest::newRow("empty") << "" << std::optional<plat::SocketPlace>();
    }
    void place()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<plat::SocketPlace>, place);
        const std::optional<plat::SocketPlace> got = plat::socketPlace(path.toStdString());
        QCOMPARE(got.has_value(), place.has_value());
        if (place) {
            QCOMPARE(got->directory, place->directory);
            QCOMPARE(got->name, place->name);
            QCOMPARE(got->parent, place->parent);
            QCOMPARE(got->directoryName, place->directoryName);
        }
    }

    // The server's directory is there: its socket is seen, other files not.
    void socketInItsDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto watch = plat::SocketWatch::make(dir.filePath("native").toStdString());
        QVERIFY(watch);
        QVERIFY(touch(dir.filePath("pid")));
        QVERIFY(newsWithin(*watch, 1000));
        QVERIFY(!watch->appeared());
        QVERIFY(touch(dir.filePath("native")));
        QVERIFY(newsWithin(*watch, 1000));
        QVERIFY(watch->appeared());
        QVERIFY(!watch->appeared());  // read once
    }

    // A runtime directory made with the server: its appearance is news,
    // and then the socket inside it is watched too.
    void directoryMadeWithTheServer()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto watch = plat::SocketWatch::make(dir.filePath("pulse/native").toStdString());
        QVERIFY(watch);
        QVERIFY(QDir(dir.path()).mkdir("other"));
        QVERIFY(newsWithin(*watch, 1000));
        QVERIFY(!watch->appeared());
        QVERIFY(QDir(dir.path()).mkdir("pulse"));
        QVERIFY(newsWithin(*watch, 1000));
        QVERIFY(watch->appeared());
        QVERIFY(touch(dir.filePath("pulse/native")));
        QVERIFY(newsWithin(*watch, 1000));
        QVERIFY(watch->appeared());
    }

    void nothingToWatch()
    {
        QVERIFY(!plat::SocketWatch::make("/nonexistent-socketwatch-test/a/b/native"));
        QVERIFY(!plat::SocketWatch::make("native"));
    }
};

QTEST_GUILESS_MAIN(SocketWatchTest)
#include "socketwatch_test.moc"
