#pragma once

#include "platform/desktop/desktop.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The desktop's bars come back however the program ends. Shutdown shows
// them itself, but a program killed with SIGKILL, one that crashes or one
// whose X connection is cut runs no shutdown. So a small watcher process is
// forked at the very start, before any thread exists (a child forked later
// could inherit a lock some other thread holds and hang in it). The program
// tells it over a socket which bars it is about to hide and which it showed
// again; when the socket closes, whatever the reason, the watcher opens a
// connection of its own to the X server and shows the bars still hidden.
// The marks on the bars themselves (see x11desktop.cpp) keep it from
// showing a bar the program did not hide, or one another run hid.
//
// The watcher also holds a connection of its own to the program's X server.
// When the server goes away (the session ended, the server crashed), the
// program has nothing left to show and Qt ends it; should it still be
// there a moment later (stuck on its way out), the watcher ends it, and
// then itself: one X session lost never leaves a process behind.
namespace plat {

// What the watcher knows: the bars the program hid and has not shown again.
class BarLedger {
public:
    // Takes the program's messages as they arrive, in pieces of any size:
    // "hide 0x1a00003\n" and "show 0x1a00003\n". Anything else is skipped.
    void feed(std::string_view bytes);

    // The bars to show again, in ascending order.
    std::vector<BarWindow> stillHidden() const { return {hidden_.begin(), hidden_.end()}; }

    static std::string hideMessage(BarWindow bar);
    static std::string showMessage(BarWindow bar);

private:
    void line(std::string_view text);

    std::set<BarWindow> hidden_;
    std::string partial_;  // a message not yet ended by its line end
};

// The watcher's last step. The desktop is opened only when a bar is left
// to show, so a program that showed its bars itself costs no X connection.
void restoreHiddenBars(const BarLedger& ledger, const std::function<std::unique_ptr<Desktop>()>& openDesktop);

// The program's end of the watcher.
class BarWatcher final : public BarReport {
public:
    // Forks the watcher. Call before any thread is started. Without a
    // watcher (the fork failed) the reports go nowhere and the program
    // runs as before. `xDisplay` names the X server the program shows on
    // (empty: $DISPLAY); without one the watcher does not watch a server.
    static BarWatcher start(const std::optional<std::string>& xDisplay = std::string());

    BarWatcher(BarWatcher&& other) noexcept;
    BarWatcher& operator=(BarWatcher&&) = delete;
    BarWatcher(const BarWatcher&) = delete;
    BarWatcher& operator=(const BarWatcher&) = delete;
    // Closing the socket is what tells the watcher the program is gone.
    ~BarWatcher() override;

    bool running() const { return socket_ >= 0; }

    void hiding(const std::vector<BarWindow>& bars) override;
    void shown(const std::vector<BarWindow>& bars) override;

private:
    explicit BarWatcher(int socket) : socket_(socket) {}
    void send(const std::string& message);

    int socket_ = -1;
};

}  // namespace plat
