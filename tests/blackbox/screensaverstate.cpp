// Prints the X server's screen saver state as the extension reports it:
// "on" (the screen is blanked), "off" (waiting for idle time) or
// "disabled", so a test can see whether the screen saver came on.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <memory>

int main()
{
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        std::fprintf(stderr, "screensaverstate: cannot open the display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display.get(), &eventBase, &errorBase)) {
        std::fprintf(stderr, "screensaverstate: no screen saver extension\n");
        return 1;
    }
    const std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
    if (!info || !XScreenSaverQueryInfo(display.get(), DefaultRootWindow(display.get()), info.get()))
        return 1;
    switch (info->state) {
    case ScreenSaverOn: std::puts("on"); break;
    case ScreenSaverOff: std::puts("off"); break;
    default: std::puts("disabled"); break;
    }
    return 0;
}
