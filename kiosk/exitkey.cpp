// The administrator's way out of the kiosk session on a physical keyboard:
// holds Ctrl+Alt+Shift+Q for the whole X server (a passive grab on the root
// window, so it works whichever window has the focus, the piano's included)
// and ends when the combination is pressed. A child with the mouse or a
// touchscreen cannot press it, nor a toddler on the keyboard by chance.
//
// Exit status: 0 the combination was pressed; 1 it could not be held (no
// display, or another program holds the same combination); 3 the X server
// went away.
//
// With --check it only tells whether the X display answers: 0 it does, 3
// it does not (the session then knows a piano that could not open its
// display met the end of the X server, not a wrong option).
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kPressed = 0;
constexpr int kCannotHold = 1;
constexpr int kServerGone = 3;
constexpr int kAnswers = 0;  // --check

bool g_grabRefused = false;

int onError(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        g_grabRefused = true;
    return 0;
}

int onServerGone(Display*)
{
    std::_Exit(kServerGone);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool checkOnly = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (checkOnly)
        return display ? kAnswers : kServerGone;
    if (!display) {
        std::fprintf(stderr, "zvonkushka-kiosk: cannot open the X display for the way-out key\n");
        return kCannotHold;
    }
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onServerGone);
    Display* x = display.get();
    const Window root = DefaultRootWindow(x);
    const KeyCode q = XKeysymToKeycode(x, XK_q);
    const unsigned int combination = ControlMask | Mod1Mask | ShiftMask;
    // The same combination with Caps Lock and Num Lock on, or either.
    for (const unsigned int locks : {0U, static_cast<unsigned int>(LockMask), static_cast<unsigned int>(Mod2Mask),
                                     static_cast<unsigned int>(LockMask | Mod2Mask)})
        XGrabKey(x, q, combination | locks, root, True, GrabModeAsync, GrabModeAsync);
    XSync(x, False);
    if (q == 0 || g_grabRefused) {
        std::fprintf(stderr, "zvonkushka-kiosk: Ctrl+Alt+Shift+Q is held by another program\n");
        return kCannotHold;
    }
    for (;;) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == KeyPress && event.xkey.keycode == q && (event.xkey.state & combination) == combination)
            return kPressed;
    }
}
