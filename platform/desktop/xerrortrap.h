#pragma once

#include <X11/Xlib.h>

namespace plat {

// While alive, X protocol errors are swallowed instead of ending the
// process (Xlib's default handler exits). Windows of other clients can
// vanish between looking them up and using them; each call that matters
// reports its own failure through its return value, so the error event
// itself carries nothing we need.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : display_(display), previous_(XSetErrorHandler(&ignore)) {}
    ~XErrorTrap()
    {
        // Errors of requests still in flight must reach our handler, not the
        // one we restore.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }

    Display* display_;
    XErrorHandler previous_;
};

}  // namespace plat
