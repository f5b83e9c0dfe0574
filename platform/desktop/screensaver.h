#pragma once

#include <memory>
#include <optional>
#include <string>

// The desktop's screen saver and screen lock, held off while the piano
// runs: a child at a kiosk, or at home, should not meet a blank screen or a
// password prompt after a few minutes of listening to a song. The program
// talks to this interface only, so its logic runs against a fake in tests.
namespace plat {

class ScreenSaver {
public:
    virtual ~ScreenSaver() = default;
    // Asks the desktop not to blank or lock the screen; a second call while
    // held does nothing.
    virtual void inhibit() = 0;
    // Lets the desktop blank and lock again; nothing when not held.
    virtual void release() = 0;
};

struct ScreenSaverOptions {
    // The X server whose screen saver is suspended (empty: $DISPLAY);
    // without one only the session bus is asked.
    std::optional<std::string> xDisplay;
    // The program's name and the reason, as a desktop shows them in a list
    // of what keeps the screen on.
    std::string application;
    std::string reason;
    // The session bus, where it answered at start (plat::bus::SessionBusProbe);
    // without one only the X server is asked.
    std::optional<std::string> sessionBus;
};

// Both standard ways at once, each where it is offered: the X screen saver
// extension's suspend call on the X server (which also keeps DPMS from
// turning the monitor off), and org.freedesktop.ScreenSaver's Inhibit on
// the session bus, which the desktops' own lockers honour. Each lets go
// by itself should the program die, as its connection closes.
std::unique_ptr<ScreenSaver> openScreenSaver(const ScreenSaverOptions& options);

}  // namespace plat
