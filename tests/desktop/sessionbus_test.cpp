// The session bus's look at start: a bus that answers, one that takes the
// connection and never answers, and none; and what Qt is then kept from.

#include "platform/bus/sessionbus.h"
#include "tests/support/ownedfd.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using plat::bus::SessionBusLook;
Q_DECLARE_METATYPE(SessionBusLook::State)

class SessionBusTest : public QObject {
    Q_OBJECT

private slots:
    void keptOffQt_data()
    {
        QTest::addColumn<SessionBusLook::State>("state");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<bool>("alwaysOn");
        QTest::addColumn<bool>("keptOff");
        QTest::newRow("silent") << SessionBusLook::State::Silent << false << false << true;
        QTest::newRow("silent, accessibility asked") << SessionBusLook::State::Silent << true << true << true;
        QTest::newRow("no bus") << SessionBusLook::State::None << false << false << true;
        QTest::newRow("no bus, always on") << SessionBusLook::State::None << false << true << false;
        QTest::newRow("answers, nothing asks") << SessionBusLook::State::Answers << false << false << true;
        QTest::newRow("answers, the desktop's accessibility") << SessionBusLook::State::Answers << true << false
                                                              << false;
        QTest::newRow("answers, always on") << SessionBusLook::State::Answers << false << true << false;
    }
    void keptOffQt()
    {
        QFETCH(SessionBusLook::State, state);
        QFETCH(bool, accessibility);
        QFETCH(bool, alwaysOn);
        QFETCH(bool, keptOff);
        SessionBusLook look;
        look.state = state;
        look.accessibility = accessibility;
        QCOMPARE(plat::bus::keepQtOffSessionBus(look, alwaysOn), keptOff);
    }

    void busThatAnswers()
    {
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        QVERIFY(bus.waitForReadyRead(10000));
        const std::string address = bus.readLine().trimmed().toStdString();
        plat::bus::SessionBusProbe probe(std::chrono::milliseconds(2000), address);
        const SessionBusLook look = probe.result();
        QCOMPARE(look.state, SessionBusLook::State::Answers);
        QCOMPARE(look.address, address);
        QVERIFY(!look.accessibility);
        bus.kill();
        bus.waitForFinished();
    }

    // Taken into the socket's backlog and never answered: the look gives
    // up at its time, and the caller waits no longer.
    void busThatNeverAnswers()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("bus")).toStdString();
        const OwnedFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        QVERIFY(server.valid() && path.size() < sizeof addr.sun_path);
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        QVERIFY(::bind(server.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0);
        QVERIFY(::listen(server.get(), 4) == 0);
        QElapsedTimer timer;
        timer.start();
        plat::bus::SessionBusProbe probe(std::chrono::milliseconds(300), "unix:path=" + path);
        const SessionBusLook look = probe.result();
        QVERIFY2(timer.elapsed() >= 250 && timer.elapsed() < 600, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(look.state, SessionBusLook::State::Silent);
        QVERIFY2(look.why.find("no answer within 300 ms") != std::string::npos, look.why.c_str());
    }

    void noBusThere()
    {
        QElapsedTimer timer;
        timer.start();
        plat::bus::SessionBusProbe probe(std::chrono::milliseconds(2000), "unix:path=/nonexistent/sessionbus_test");
        QCOMPARE(probe.result().state, SessionBusLook::State::None);
        QVERIFY(timer.elapsed() < 500);
    }
};

QTEST_GUILESS_MAIN(SessionBusTest)
#include "sessionbus_test.moc"
