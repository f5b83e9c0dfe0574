// The request to RealtimeKit as it goes over D-Bus: a bus of the test's
// own (dbus-daemon) with a stand-in service under RealtimeKit's name that
// answers as the real one does and notes what it was asked.
#include "platform/realtime/rtpriority.h"
#include "tests/support/ownedfd.h"

#include <dbus/dbus.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";

struct Asked {
    std::uint64_t thread = 0;
    std::uint32_t priority = 0;
    rlimit rttime{};  // the caller's limit when it asked
};

class FakeRealtimeKit {
public:
    FakeRealtimeKit(const std::string& address, dbus_int32_t maxPriority, dbus_int64_t rttimeMax, bool refuse)
        : maxPriority_(maxPriority), rttimeMax_(rttimeMax), refuse_(refuse)
    {
        DBusError e;
        dbus_error_init(&e);
        c_ = dbus_connection_open_private(address.c_str(), &e);
        if (c_ && dbus_bus_register(c_, &e)
            && dbus_bus_request_name(c_, kService, DBUS_NAME_FLAG_DO_NOT_QUEUE, &e)
                   == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            thread_ = std::thread([this] { serve(); });
        dbus_error_free(&e);
    }
    ~FakeRealtimeKit()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (c_) {
            dbus_connection_close(c_);
            dbus_connection_unref(c_);
        }
    }
    FakeRealtimeKit(const FakeRealtimeKit&) = delete;
    FakeRealtimeKit& operator=(const FakeRealtimeKit&) = delete;

    bool serving() const { return thread_.joinable(); }
    std::optional<Asked> asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    void serve()
    {
        while (!stop_ && dbus_connection_read_write(c_, 20)) {
            while (DBusMessage* m = dbus_connection_pop_message(c_)) {
                answer(m);
                dbus_message_unref(m);
            }
        }
    }
    void answer(DBusMessage* m)
    {
        DBusMessage* reply = nullptr;
        if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get")) {
            const char* interface = nullptr;
            const char* name = nullptr;
            if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                       DBUS_TYPE_INVALID))
                return;
            reply = dbus_message_new_method_return(m);
            DBusMessageIter top;
            DBusMessageIter variant;
            dbus_message_iter_init_append(reply, &top);
            // The real service gives the priority in 32 bits and the time in 64.
            if (std::string(name) == "MaxRealtimePriority") {
                dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "i", &variant);
                dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &maxPriority_);
            } else {
                dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "x", &variant);
                dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT64, &rttimeMax_);
            }
            dbus_message_iter_close_container(&top, &variant);
        } else if (dbus_message_is_method_call(m, kService, "MakeThreadRealtime")) {
            Asked a;
            dbus_uint64_t thread = 0;
            dbus_uint32_t priority = 0;
            if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32, &priority,
                                       DBUS_TYPE_INVALID))
                return;
            a.thread = thread;
            a.priority = priority;
            getrlimit(RLIMIT_RTTIME, &a.rttime);
            {
                std::lock_guard lock(mutex_);
                asked_ = a;
            }
            reply = refuse_ ? dbus_message_new_error(m, DBUS_ERROR_ACCESS_DENIED, "Operation not permitted")
                            : dbus_message_new_method_return(m);
        } else {
            return;
        }
        dbus_connection_send(c_, reply, nullptr);
        dbus_connection_flush(c_);
        dbus_message_unref(reply);
    }

    DBusConnection* c_ = nullptr;
    dbus_int32_t maxPriority_;
    dbus_int64_t rttimeMax_;
    bool refuse_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::optional<Asked> asked_;
};

}  // namespace

class RealtimeKitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            QSKIP("dbus-daemon is not installed");
        bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(bus_.waitForStarted());
        QVERIFY(bus_.waitForReadyRead(5000));
        address_ = bus_.readLine().trimmed().toStdString();
        QVERIFY(!address_.empty());
        // Linux starts processes without a limit, which the service refuses.
        rlimit rttime{};
        QVERIFY(getrlimit(RLIMIT_RTTIME, &rttime) == 0);
        if (rttime.rlim_max != RLIM_INFINITY && rttime.rlim_max <= 200000)
            QSKIP("RLIMIT_RTTIME is already as low as the stand-in service's terms");
    }
    void cleanupTestCase()
    {
        bus_.kill();
        bus_.waitForFinished();
    }
    void request_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("maxPriority");
        QTest::addColumn<qint64>("rttimeMax");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("granted");  // 0: not granted
        QTest::addColumn<int>("askedAt");  // 0: not asked
        // RealtimeKit's defaults first. Each row's time is below the one
        // before: without CAP_SYS_RESOURCE a process cannot raise its hard
        // limit again, so every row must lower it to be seen at all.
        QTest::newRow("granted") << 10 << 20 << qint64(200000) << false << 10 << 10;
        QTest::newRow("priority capped by the service") << 30 << 20 << qint64(150000) << false << 20 << 20;
        QTest::newRow("refused") << 10 << 20 << qint64(100000) << true << 0 << 10;
        QTest::newRow("service grants no priority") << 10 << 0 << qint64(200000) << false << 0 << 0;
    }
    void request()
    {
        QFETCH(int, wanted);
        QFETCH(int, maxPriority);
        QFETCH(qint64, rttimeMax);
        QFETCH(bool, refuse);
        QFETCH(int, granted);
        QFETCH(int, askedAt);
        FakeRealtimeKit kit(address_, maxPriority, rttimeMax, refuse);
        QVERIFY(kit.serving());

        const pid_t tid = gettid();
        const plat::rt::Outcome outcome = plat::rt::raiseThroughRealtimeKit(tid, wanted, address_);
        QCOMPARE(outcome.route, granted > 0 ? plat::rt::Route::RealtimeKit : plat::rt::Route::None);
        QCOMPARE(outcome.priority, granted);
        QCOMPARE(outcome.why.empty(), granted > 0);

        const std::optional<Asked> asked = kit.asked();
        QCOMPARE(asked.has_value(), askedAt > 0);
        if (!asked)
            return;
        QCOMPARE(asked->thread, static_cast<std::uint64_t>(tid));
        QCOMPARE(static_cast<int>(asked->priority), askedAt);
        // The service checks the hard limit; the soft one may not be above it.
        QCOMPARE(static_cast<qint64>(asked->rttime.rlim_max), rttimeMax);
        QCOMPARE(static_cast<qint64>(asked->rttime.rlim_cur), rttimeMax);
    }

    void noService()
    {
        const plat::rt::Outcome outcome = plat::rt::raiseThroughRealtimeKit(gettid(), 10, address_);
        QCOMPARE(outcome.route, plat::rt::Route::None);
        QVERIFY(!outcome.why.empty());
    }

    // A bus that takes the connection and never answers costs its second
    // once, and a stop ends the wait at once.
    void silentBus()
    {
        const QString path = QDir(tmp_.path()).filePath(QStringLiteral("silent"));
        const OwnedFd server = listeningSocket(path.toStdString());
        QVERIFY(server.valid());
        const std::string address = "unix:path=" + path.toStdString();
        QElapsedTimer timer;
        timer.start();
        const plat::rt::Outcome outcome = plat::rt::raiseThroughRealtimeKit(gettid(), 10, address);
        const qint64 took = timer.elapsed();
        QCOMPARE(outcome.route, plat::rt::Route::None);
        QVERIFY2(outcome.why.find("no answer within 1000 ms") != std::string::npos, outcome.why.c_str());
        QVERIFY2(took >= 900 && took < 1600, qPrintable(QString::number(took)));

        std::stop_source stop;
        std::jthread stopper([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop.request_stop();
        });
        timer.restart();
        const plat::rt::Outcome stopped = plat::rt::raiseThroughRealtimeKit(gettid(), 10, address, stop.get_token());
        QCOMPARE(stopped.route, plat::rt::Route::None);
        QVERIFY2(timer.elapsed() < 400, qPrintable(QString::number(timer.elapsed())));
    }

    void noBus()
    {
        const plat::rt::Outcome outcome =
            plat::rt::raiseThroughRealtimeKit(gettid(), 10, "unix:path=/nonexistent/realtimekit_test_bus");
        QCOMPARE(outcome.route, plat::rt::Route::None);
        QVERIFY(outcome.why.find("no system bus") != std::string::npos);
    }

private:
    // A socket that takes connections into its backlog and never answers.
    static OwnedFd listeningSocket(const std::string& path)
    {
        OwnedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (!fd.valid() || path.size() >= sizeof addr.sun_path)
            return OwnedFd();
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(fd.get(), 16) != 0)
            return OwnedFd();
        return fd;
    }

    QTemporaryDir tmp_;
    QProcess bus_;
    std::string address_;
};

QTEST_GUILESS_MAIN(RealtimeKitTest)
#include "realtimekit_test.moc"
