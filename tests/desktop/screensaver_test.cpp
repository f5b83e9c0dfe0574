// Holding off the desktop's screen lock over the session bus, against a
// stand-in for a desktop's org.freedesktop.ScreenSaver on a private bus.

#include "platform/desktop/screensaver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// The desktop's side: hands out cookies and records what it was asked. It
// answers on a thread of its own, as a desktop is a process of its own.
class FakeDesktop : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        QMutexLocker lock(&mutex_);
        ++lastCookie_;
        calls_ << QStringLiteral("Inhibit %1 \"%2\" -> %3").arg(application, reason).arg(lastCookie_);
        return lastCookie_;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&mutex_);
        calls_ << QStringLiteral("UnInhibit %1").arg(cookie);
    }

private:
    mutable QMutex mutex_;
    QStringList calls_;
    uint lastCookie_ = 40;
};

plat::ScreenSaverOptions busOnly(const QByteArray& address)
{
    plat::ScreenSaverOptions options;
    options.application = "zvonkushka";
    options.reason = "a child is playing the piano";
    options.sessionBus = address.toStdString();
    return options;
}

}  // namespace

class ScreenSaverTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        bus_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!bus_.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        QVERIFY(bus_.waitForReadyRead(10000));
        address_ = bus_.readLine().trimmed();
        QVERIFY(!address_.isEmpty());
        const QByteArray& address = address_;

        desktopThread_.start();
        desktop_ = std::make_unique<FakeDesktop>();
        desktop_->moveToThread(&desktopThread_);
        QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), "desktop");
        QVERIFY(service.isConnected());
        QVERIFY(service.registerObject("/org/freedesktop/ScreenSaver", desktop_.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.ScreenSaver"));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus("desktop");
        desktopThread_.quit();
        desktopThread_.wait();
        desktop_.reset();
        bus_.kill();
        bus_.waitForFinished();
    }

    // Held and let go, each once however often asked; the answer to the
    // hold is not waited for, and a release before it still lets go.
    void heldAndLetGo_data()
    {
        QTest::addColumn<bool>("waitForTheAnswer");
        QTest::newRow("released after the answer") << true;
        QTest::newRow("released before the answer") << false;
    }
    void heldAndLetGo()
    {
        QFETCH(bool, waitForTheAnswer);
        const qsizetype before = desktop_->calls().size();
        const auto newCalls = [&] { return desktop_->calls().mid(before); };
        const std::unique_ptr<plat::ScreenSaver> saver = plat::openScreenSaver(busOnly(address_));
        saver->inhibit();
        saver->inhibit();
        if (waitForTheAnswer) {
            QTRY_COMPARE(newCalls().size(), 1);
            // The cookie reaches us too.
            QTest::qWait(100);
        }
        saver->release();
        saver->release();
        QTRY_COMPARE(newCalls().size(), 2);
        const QStringList calls = newCalls();
        QVERIFY2(calls[0].startsWith("Inhibit zvonkushka \"a child is playing the piano\" -> "), qPrintable(calls[0]));
        const QString cookie = calls[0].section(' ', -1);
        QCOMPARE(calls[1], "UnInhibit " + cookie);
        QTest::qWait(200);
        QCOMPARE(newCalls().size(), 2);
    }

    // Dropped without a release (the program ending): the desktop is told.
    void destroyedWhileHeldLetsGo()
    {
        const qsizetype before = desktop_->calls().size();
        {
            const std::unique_ptr<plat::ScreenSaver> saver = plat::openScreenSaver(busOnly(address_));
            saver->inhibit();
            QTRY_COMPARE(desktop_->calls().size(), before + 1);
            QTest::qWait(100);
        }
        QTRY_COMPARE(desktop_->calls().size(), before + 2);
        QVERIFY(desktop_->calls().last().startsWith("UnInhibit "));
    }

    // Without a session bus that answered, only the X server would be asked.
    void noBusNoCall()
    {
        const qsizetype before = desktop_->calls().size();
        plat::ScreenSaverOptions options = busOnly(address_);
        options.sessionBus.reset();
        const std::unique_ptr<plat::ScreenSaver> saver = plat::openScreenSaver(options);
        saver->inhibit();
        QTest::qWait(200);
        saver->release();
        QCOMPARE(desktop_->calls().size(), before);
    }

private:
    QByteArray address_;
    QProcess bus_;
    QThread desktopThread_;
    std::unique_ptr<FakeDesktop> desktop_;
};

QTEST_GUILESS_MAIN(ScreenSaverTest)

#include "screensaver_test.moc"
