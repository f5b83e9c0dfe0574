#include "platform/desktop/desktop.h"
#include "platform/desktop/xerrortrap.h"
#include "platform/desktop/xwindowtree.h"
#include "platform/log/log.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include <signal.h>
#include <unistd.h>

// How the bars are handled, and why:
// - A bar is any window whose _NET_WM_WINDOW_TYPE lists _NET_WM_WINDOW_TYPE_DOCK.
//   Candidates are the window manager's _NET_CLIENT_LIST (clients nested
//   deep inside frames) plus every top-level window and its direct children
//   (docks that are override-redirect, not managed at all, or reparented
//   into a frame, and desktops without a window manager).
// - Bars are hidden by ICCCM withdrawal (unmap plus the synthetic
//   UnmapNotify on the root), so every window manager lets go of the bar
//   instead of merely losing sight of it; mapping it later makes the manager
//   take it in again as a new window.
// - Before withdrawing a bar we mark it with a property of ours holding the
//   process id of the run that hid it. Only marked bars are shown again,
//   which keeps a bar that someone else had hidden hidden. A bar marked by
//   another run is shown only once that run is gone: a second piano started
//   while the first runs finds the bars hidden already, hides nothing and
//   leaves them hidden when it ends, while a later run (or the watcher of a
//   run that died) brings back bars that a dead run left behind.
// - Showing is a plain map request: no raise, no focus, no activation
//   message, so the keyboard focus stays where it is.
namespace plat {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XcbCloser {
    void operator()(xcb_connection_t* link) const { xcb_disconnect(link); }
};
using XcbPtr = std::unique_ptr<xcb_connection_t, XcbCloser>;

bool hasXTest(Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}

class X11Desktop final : public Desktop {
public:
    X11Desktop(DisplayPtr display, const X11DesktopOptions& options)
        : display_(std::move(display)),
          screen_(DefaultScreen(display_.get())),
          root_(RootWindow(display_.get(), screen_)),
          windowType_(intern("_NET_WM_WINDOW_TYPE")),
          dockType_(intern("_NET_WM_WINDOW_TYPE_DOCK")),
          clientList_(intern("_NET_CLIENT_LIST")),
          hiddenMark_(intern("_ZVONKUSHKA_HIDDEN")),
          xtest_(hasXTest(display_.get())),
          owner_(options.owner != 0 ? options.owner : static_cast<long>(::getpid())),
          report_(options.report)
    {
    }

    std::vector<BarWindow> findBars() override
    {
        Display* display = display_.get();
        const XErrorTrap trap(display);
        std::vector<Window> candidates = xtree::longProperty(display, root_, clientList_, XA_WINDOW);
        for (const Window top : xtree::children(display, root_)) {
            candidates.push_back(top);
            const std::vector<Window> inner = xtree::children(display, top);
            candidates.insert(candidates.end(), inner.begin(), inner.end());
        }
        std::ranges::sort(candidates);
        const auto [first, last] = std::ranges::unique(candidates);
        candidates.erase(first, last);
        std::erase_if(candidates, [this](Window window) { return !isDock(window); });
        return candidates;
    }

    void hideBars(const std::vector<BarWindow>& bars) override
    {
        if (report_)
            report_->hiding(bars);
        Display* display = display_.get();
        const XErrorTrap trap(display);
        int hidden = 0;
        for (const BarWindow bar : bars) {
            if (!xtree::isMapped(display, bar))
                continue;
            ++hidden;
            // Marked first: should we die right after, the watcher or a
            // later run still knows the bar is ours to bring back.
            const auto mark = static_cast<unsigned long>(owner_);
            XChangeProperty(display, bar, hiddenMark_, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&mark), 1);
            XWithdrawWindow(display, bar, screen_);
            XSync(display, False);
        }
        // A window manager may keep a dock of its own unmapped (openbox's
        // for dock apps): only a shown bar counts.
        if (hidden == 0) {
            log::info(log::Area::Desktop, PLAT_LOG_TEXT("Log", "no desktop bars (panels, docks) are shown to hide; "
                                                               "any shown later stay visible"));
        }
    }

    void showBarsNoActivate(const std::vector<BarWindow>& bars) override
    {
        Display* display = display_.get();
        const XErrorTrap trap(display);
        for (const BarWindow bar : bars) {
            if (!xtree::hasProperty(display, bar, hiddenMark_) || !oursToShow(bar))
                continue;
            XDeleteProperty(display, bar, hiddenMark_);
            if (!xtree::isMapped(display, bar))
                XMapWindow(display, bar);
            XSync(display, False);
        }
        if (report_)
            report_->shown(bars);
    }

    PointerPos pointerPos() override
    {
        Window root = 0;
        Window child = 0;
        PointerPos pos;
        int windowX = 0;
        int windowY = 0;
        unsigned int buttons = 0;
        // The root coordinates are valid even when the answer is False (the
        // pointer on another screen of a multi-screen server).
        XQueryPointer(display_.get(), root_, &root, &child, &pos.x, &pos.y, &windowX, &windowY, &buttons);
        return pos;
    }

    // Xlib waits for each answer before the next question; XCB asks both
    // and then reads the answers, which the server gives in order, one
    // reading after the other. Its connection is opened at the first
    // reading, after the window is up, not on the way to it.
    std::pair<PointerPos, PointerPos> pointerReadings() override
    {
        if (!pointerLinkTried_) {
            pointerLinkTried_ = true;
            pointerLink_.reset(xcb_connect(DisplayString(display_.get()), nullptr));
        }
        xcb_connection_t* link = pointerLink_.get();
        if (!link || xcb_connection_has_error(link))
            return Desktop::pointerReadings();
        const auto root = static_cast<xcb_window_t>(root_);
        const xcb_query_pointer_cookie_t first = xcb_query_pointer(link, root);
        const xcb_query_pointer_cookie_t second = xcb_query_pointer(link, root);
        const std::optional<PointerPos> a = answer(link, first);
        const std::optional<PointerPos> b = answer(link, second);
        if (!a || !b)
            return Desktop::pointerReadings();
        return {*a, *b};
    }

    // Raw motion comes from every pointing device, grabbed or not, before
    // the server moves the pointer, and is delivered to the root window
    // alone; a warp makes none. The link is opened at the first call, after
    // the window is up. Without XInput2 every step reads, as it always did.
    bool pointerMayHaveMoved() override
    {
        if (!motionLinkTried_) {
            motionLinkTried_ = true;
            motionLink_ = openMotionLink(DisplayString(display_.get()));
            return true;
        }
        Display* link = motionLink_.get();
        if (!link)
            return true;
        bool moved = false;
        // Reads the socket only when nothing is queued: one call, no round
        // trip, while the pointer rests.
        while (XPending(link) > 0) {
            XEvent event;
            XNextEvent(link, &event);
            moved = true;
        }
        return moved;
    }

    void movePointerRelative(int dx, int dy) override
    {
        if (dx == 0 && dy == 0)
            return;
        Display* display = display_.get();
        if (xtest_)
            XTestFakeRelativeMotionEvent(display, dx, dy, CurrentTime);
        else
            XWarpPointer(display, None, None, 0, 0, 0, 0, dx, dy);
        XSync(display, False);
    }

private:
    Atom intern(const char* name) const { return XInternAtom(display_.get(), name, False); }

    static std::optional<PointerPos> answer(xcb_connection_t* link, xcb_query_pointer_cookie_t cookie)
    {
        const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(link, cookie, nullptr), &std::free);
        if (!reply)
            return std::nullopt;
        return PointerPos{reply->root_x, reply->root_y};
    }

    static DisplayPtr openMotionLink(const char* name)
    {
        DisplayPtr link(XOpenDisplay(name));
        if (!link)
            return nullptr;
        int opcode = 0;
        int eventBase = 0;
        int errorBase = 0;
        if (!XQueryExtension(link.get(), "XInputExtension", &opcode, &eventBase, &errorBase))
            return nullptr;
        int major = 2;
        int minor = 0;
        if (XIQueryVersion(link.get(), &major, &minor) != Success || major < 2)
            return nullptr;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawMotion);
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof bits;
        mask.mask = bits;
        if (XISelectEvents(link.get(), DefaultRootWindow(link.get()), &mask, 1) != Success)
            return nullptr;
        XSync(link.get(), False);
        return link;
    }

    bool isDock(Window window) const
    {
        const std::vector<unsigned long> types = xtree::longProperty(display_.get(), window, windowType_, XA_ATOM);
        return std::ranges::find(types, dockType_) != types.end();
    }

    // A marked bar is ours to show when we marked it, or when the run that
    // did is gone. The mark holds a process id on this machine; a mark
    // without one (or naming init) is a leftover to clean up.
    bool oursToShow(Window bar) const
    {
        const std::vector<unsigned long> mark = xtree::longProperty(display_.get(), bar, hiddenMark_, XA_CARDINAL);
        if (mark.size() != 1 || mark[0] <= 1 || mark[0] > static_cast<unsigned long>(INT_MAX))
            return true;
        const auto marker = static_cast<long>(mark[0]);
        if (marker == owner_)
            return true;
        return ::kill(static_cast<pid_t>(marker), 0) != 0 && errno == ESRCH;
    }

    DisplayPtr display_;
    int screen_;
    Window root_;
    Atom windowType_;
    Atom dockType_;
    Atom clientList_;
    Atom hiddenMark_;
    bool xtest_;
    long owner_;
    BarReport* report_;
    XcbPtr pointerLink_;
    bool pointerLinkTried_ = false;
    DisplayPtr motionLink_;
    bool motionLinkTried_ = false;
};

}  // namespace

std::unique_ptr<Desktop> openX11Desktop(const std::string& displayName)
{
    X11DesktopOptions options;
    options.displayName = displayName;
    return openX11Desktop(options);
}

std::unique_ptr<Desktop> openX11Desktop(const X11DesktopOptions& options)
{
    const std::string& name = options.displayName;
    DisplayPtr display(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
    if (!display)
        return nullptr;
    return std::make_unique<X11Desktop>(std::move(display), options);
}

}  // namespace plat
