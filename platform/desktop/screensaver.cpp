#include "platform/desktop/screensaver.h"

#include "platform/log/log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QObject>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace plat {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// The X screen saver extension: while a client has it suspended, the server
// neither starts its screen saver nor lets DPMS turn the monitor off, and
// lockers that follow the server's idle time wait too. The suspension is
// this client's: it ends with the connection, however the program ends.
class XScreenSaverHold {
public:
    explicit XScreenSaverHold(const std::string& displayName)
        : display_(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()))
    {
        int eventBase = 0;
        int errorBase = 0;
        if (display_ && !XScreenSaverQueryExtension(display_.get(), &eventBase, &errorBase))
            display_.reset();
    }

    bool available() const { return display_ != nullptr; }

    void suspend(bool on)
    {
        if (!display_)
            return;
        XScreenSaverSuspend(display_.get(), on ? True : False);
        XFlush(display_.get());
    }

private:
    DisplayPtr display_;
};

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
// A desktop that does not answer in this time is not waited for longer at
// the program's end.
constexpr int kReleaseWaitMs = 1000;

// A session bus this user already has. Without one, Qt's D-Bus would start
// a bus of its own (dbus-launch), a process that outlives the program.
bool haveSessionBus()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(QDir(runtime).filePath(QStringLiteral("bus"))).exists();
}

// org.freedesktop.ScreenSaver on the session bus, as GNOME, KDE, Xfce,
// Cinnamon and MATE offer it. The answer to Inhibit comes later and is
// not waited for: the window's start must not wait on a desktop. The
// desktop drops the hold itself when our bus connection closes.
class BusHold {
public:
    BusHold(std::string application, std::string reason)
        : application_(QString::fromStdString(application)), reason_(QString::fromStdString(reason))
    {
    }
    ~BusHold() { release(); }
    BusHold(const BusHold&) = delete;
    BusHold& operator=(const BusHold&) = delete;

    void inhibit()
    {
        if (wanted_ || !haveSessionBus())
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        wanted_ = true;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        call << application_ << reason_;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &context_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError())
                return;  // no desktop offers it here
            cookie_ = reply.value();
            log::debug(log::Area::Desktop,
                       PLAT_LOG_TEXT("Log", "the desktop holds off its screen saver and lock for the piano (%1)"),
                       {kService});
            // Let go already while the answer was on its way.
            if (!wanted_)
                unInhibit();
        });
    }

    void release()
    {
        if (!wanted_)
            return;
        wanted_ = false;
        unInhibit();
    }

private:
    void unInhibit()
    {
        if (!cookie_)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *cookie_;
        cookie_.reset();
        // Waited for, briefly: the program may end right after.
        QDBusConnection::sessionBus().call(call, QDBus::Block, kReleaseWaitMs);
    }

    QString application_;
    QString reason_;
    QObject context_;  // owns the pending answer; gone with this
    bool wanted_ = false;
    std::optional<uint> cookie_;
};

class DesktopScreenSaver final : public ScreenSaver {
public:
    explicit DesktopScreenSaver(const ScreenSaverOptions& options) : bus_(options.application, options.reason)
    {
        if (options.xDisplay)
            x_ = std::make_unique<XScreenSaverHold>(*options.xDisplay);
    }

    void inhibit() override
    {
        if (held_)
            return;
        held_ = true;
        if (x_ && x_->available()) {
            x_->suspend(true);
            log::debug(log::Area::Desktop,
                       PLAT_LOG_TEXT("Log", "the desktop holds off its screen saver and lock for the piano (%1)"),
                       {"MIT-SCREEN-SAVER"});
        }
        bus_.inhibit();
    }

    void release() override
    {
        if (!held_)
            return;
        held_ = false;
        if (x_)
            x_->suspend(false);
        bus_.release();
    }

private:
    std::unique_ptr<XScreenSaverHold> x_;
    BusHold bus_;
    bool held_ = false;
};

}  // namespace

std::unique_ptr<ScreenSaver> openScreenSaver(const ScreenSaverOptions& options)
{
    return std::make_unique<DesktopScreenSaver>(options);
}

}  // namespace plat
