#include "platform/desktop/screensaver.h"

#include "platform/log/log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
// The connection's own name among Qt's; Qt's default session bus may be
// kept away from a bus that did not answer, or to keep its accessibility
// bridge off.
constexpr const char* kConnectionName = "zvonkushka-screensaver";

// org.freedesktop.ScreenSaver on the session bus, as GNOME, KDE, Xfce,
// Cinnamon and MATE offer it. The answer to Inhibit comes later and is
// not waited for: the window's start must not wait on a desktop. The
// desktop drops the hold itself when our bus connection closes.
class BusHold {
public:
    BusHold(std::string application, std::string reason, std::optional<std::string> address)
        : application_(QString::fromStdString(application)), reason_(QString::fromStdString(reason)),
          address_(std::move(address))
    {
    }
    ~BusHold() { release(); }
    BusHold(const BusHold&) = delete;
    BusHold& operator=(const BusHold&) = delete;

    void inhibit()
    {
        if (wanted_ || !address_)
            return;
        QDBusConnection bus = connection();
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
    // Kept open until the program ends, so that a release sent last still
    // goes out.
    QDBusConnection connection()
    {
        return QDBusConnection::connectToBus(QString::fromStdString(*address_), QString::fromLatin1(kConnectionName));
    }

    void unInhibit()
    {
        if (!cookie_)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << *cookie_;
        cookie_.reset();
        // Not waited for: a desktop that does not answer must not hold the
        // program's end, and the desktop lets go of the hold by itself when
        // the connection closes with the program.
        connection().send(call);
    }

    QString application_;
    QString reason_;
    std::optional<std::string> address_;
    QObject context_;  // owns the pending answer; gone with this
    bool wanted_ = false;
    std::optional<uint> cookie_;
};

class DesktopScreenSaver final : public ScreenSaver {
public:
    explicit DesktopScreenSaver(const ScreenSaverOptions& options)
        : bus_(options.application, options.reason, options.sessionBus)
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
