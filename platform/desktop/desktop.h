#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The desktop calls of the kiosk guard: the desktop's own bars (panels,
// docks) are hidden while the program runs, and the pointer is read and
// nudged so that it stays inside the window. The program talks to this
// interface only, so its logic runs against a fake in tests.
namespace plat {

using BarWindow = unsigned long;  // an X window id

struct PointerPos {
    int x = 0;
    int y = 0;
    friend bool operator==(const PointerPos&, const PointerPos&) = default;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // Every bar of the desktop, shown or hidden, looked up afresh on each
    // call: a panel may have been restarted since the last look.
    virtual std::vector<BarWindow> findBars() = 0;
    // Hides those of the bars that are shown now and remembers, on each bar
    // itself, that it was hidden by us.
    virtual void hideBars(const std::vector<BarWindow>& bars) = 0;
    // Shows again those of the bars that we hid, or that a run which is no
    // longer alive hid, without giving them the keyboard focus; bars hidden
    // by anyone else, another run still alive included, stay hidden.
    virtual void showBarsNoActivate(const std::vector<BarWindow>& bars) = 0;

    virtual PointerPos pointerPos() = 0;  // screen pixels
    // Two readings, the second right after the first. A desktop that can
    // ask for both at once does so, in one round trip instead of two: the
    // guard reads the pointer twice every 50 ms for as long as it runs.
    virtual std::pair<PointerPos, PointerPos> pointerReadings()
    {
        const PointerPos first = pointerPos();
        return {first, pointerPos()};
    }
    // Whether the pointer may have moved since the last call: the guard
    // skips its readings while it cannot have, so an idle piano asks the
    // server nothing. A desktop that cannot tell says yes. Moves it cannot
    // see (another client's warp, a changed screen) the guard still catches
    // with a reading now and then.
    virtual bool pointerMayHaveMoved() { return true; }
    // One relative movement, as a mouse would make it: the server's pointer
    // acceleration may apply, so the pointer can land short or beyond.
    virtual void movePointerRelative(int dx, int dy) = 0;
};

// Told which bars are hidden and shown, for the watcher that brings them
// back should the program die (barwatch.h).
class BarReport {
public:
    virtual ~BarReport() = default;
    // Before the bars are hidden, so a death half-way still finds them told.
    virtual void hiding(const std::vector<BarWindow>& bars) = 0;
    virtual void shown(const std::vector<BarWindow>& bars) = 0;
};

struct X11DesktopOptions {
    std::string displayName;  // empty: $DISPLAY
    // The process whose hidden bars count as ours to show; 0: this one. The
    // watcher names the program it watches.
    long owner = 0;
    BarReport* report = nullptr;
};

// The desktop of an X server (also XWayland). An empty name means $DISPLAY.
// Gives nullptr when no server can be reached; the program then leaves the
// desktop alone.
std::unique_ptr<Desktop> openX11Desktop(const std::string& displayName = {});
std::unique_ptr<Desktop> openX11Desktop(const X11DesktopOptions& options);

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The primary monitor's size in pixels on an X server, asked before any
// toolkit starts (the toolkit's scale must be chosen before it does); the
// whole screen where no monitor is marked primary. Nothing when no server
// can be reached.
std::optional<ScreenSize> primaryScreenSize(const std::string& displayName = {});

}  // namespace plat
