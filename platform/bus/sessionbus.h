#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The session bus, looked at once at start on a thread of its own, before
// anything of Qt's may reach it from the window's thread: Qt's
// accessibility bridge asks the session bus from the first widget that
// changes (and waits for ever on one that accepts and never answers), and
// desktop plug-ins of Qt's ask it when the application is made.
namespace plat::bus {

struct SessionBusLook {
    enum class State {
        None,     // no session bus is named, or it refused the connection
        Silent,   // it took the connection but did not answer in time
        Answers,  // it answered
    };
    State state = State::None;
    std::string address;
    // The desktop's accessibility asks for applications' help: a screen
    // reader runs, or accessibility is on (org.a11y.Status).
    bool accessibility = false;
    std::string why;  // what did not answer, where it did not
};

// Whether Qt is kept off the session bus, which keeps its accessibility
// bridge off: unless the desktop's accessibility or QT_LINUX_ACCESSIBILITY_ALWAYS_ON
// (`alwaysOn`) asks for the bridge on a bus that answers. A bus that does
// not answer is kept from Qt whatever asks.
constexpr bool keepQtOffSessionBus(const SessionBusLook& look, bool alwaysOn)
{
    switch (look.state) {
    case SessionBusLook::State::Silent:
        return true;
    case SessionBusLook::State::None:
        return !alwaysOn;
    case SessionBusLook::State::Answers:
        return !(look.accessibility || alwaysOn);
    }
    return true;
}

// An address no connection is made to: Qt's session bus fails at once.
inline constexpr const char* kNoBusAddress = "none:";

class SessionBusProbe {
public:
    // Starts the look at the bus at `address` (none: the session's own),
    // which waits for it `within` at most.
    explicit SessionBusProbe(std::chrono::milliseconds within = std::chrono::milliseconds(500),
                             std::optional<std::string> address = std::nullopt);
    ~SessionBusProbe();
    SessionBusProbe(const SessionBusProbe&) = delete;
    SessionBusProbe& operator=(const SessionBusProbe&) = delete;

    // What was seen; waits until the look's time from its start is up, at
    // most. The look's thread has ended when it returns, or is left to end
    // by itself where a call of the system's holds it (a connect() to a
    // host that does not answer), and then does nothing more.
    SessionBusLook result();

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<SessionBusLook> look;
    };
    void letGo();

    std::chrono::steady_clock::time_point deadline_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::jthread thread_;
};

}  // namespace plat::bus
