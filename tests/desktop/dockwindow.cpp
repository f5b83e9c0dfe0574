// A stand-in for a desktop panel: a dock window along the top or bottom edge
// that reserves its strip of the screen and accepts the keyboard focus (so a
// careless show would steal it). It prints its window id once mapped and
// stays until it is killed.
//
//   dockwindow top|bottom [override-redirect] [in-frame]
//
// override-redirect: a dock that no window manager takes in.
// in-frame: the dock sits inside a plain top-level window, as in a frame.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct Options {
    bool bottom = false;
    bool overrideRedirect = false;
    bool inFrame = false;
};

constexpr unsigned int kThickness = 32;

bool parse(int argc, char** argv, Options& options)
{
    if (argc < 2)
        return false;
    const std::string_view edge = argv[1];
    if (edge != "top" && edge != "bottom")
        return false;
    options.bottom = edge == "bottom";
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "override-redirect")
            options.overrideRedirect = true;
        else if (word == "in-frame")
            options.inFrame = true;
        else
            return false;
    }
    return true;
}

void markAsDock(Display* display, Window window, bool bottom, unsigned long screenWidth)
{
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);

    // left, right, top, bottom, then the start and end of each strip.
    unsigned long strut[12] = {};
    strut[bottom ? 3 : 2] = kThickness;
    strut[bottom ? 11 : 9] = screenWidth - 1;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);

    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: dockwindow top|bottom [override-redirect] [in-frame]\n");
        return 2;
    }
    const std::unique_ptr<Display, DisplayCloser> owner(XOpenDisplay(nullptr));
    Display* display = owner.get();
    if (!display) {
        std::fprintf(stderr, "dockwindow: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const auto width = static_cast<unsigned int>(DisplayWidth(display, screen));
    const auto height = static_cast<unsigned int>(DisplayHeight(display, screen));
    const int y = options.bottom ? static_cast<int>(height - kThickness) : 0;

    XSetWindowAttributes attributes{};
    attributes.override_redirect = options.overrideRedirect ? True : False;
    attributes.background_pixel = BlackPixel(display, screen);
    const unsigned long mask = CWOverrideRedirect | CWBackPixel;

    Window parent = RootWindow(display, screen);
    int dockY = y;
    if (options.inFrame) {
        parent = XCreateWindow(display, parent, 0, y, width, kThickness, 0, CopyFromParent, InputOutput,
                               CopyFromParent, mask, &attributes);
        XMapWindow(display, parent);
        dockY = 0;
    }
    const Window dock = XCreateWindow(display, parent, 0, dockY, width, kThickness, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, mask, &attributes);
    markAsDock(display, dock, options.bottom, width);
    XMapWindow(display, dock);
    XSync(display, False);

    std::printf("0x%lx\n", dock);
    std::fflush(stdout);

    XEvent event;
    for (;;)
        XNextEvent(display, &event);
}
