#include "platform/desktop/desktop.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace plat {
namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct MonitorsFree {
    void operator()(XRRMonitorInfo* m) const { XRRFreeMonitors(m); }
};

}  // namespace

std::optional<ScreenSize> primaryScreenSize(const std::string& displayName)
{
    const std::unique_ptr<Display, DisplayCloser> display(
        XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display)
        return std::nullopt;
    Display* d = display.get();
    const int screen = DefaultScreen(d);
    ScreenSize size{DisplayWidth(d, screen), DisplayHeight(d, screen)};

    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(d, &eventBase, &errorBase)) {
        int count = 0;
        const std::unique_ptr<XRRMonitorInfo, MonitorsFree> monitors(
            XRRGetMonitors(d, RootWindow(d, screen), True, &count));
        for (int i = 0; monitors && i < count; ++i) {
            const XRRMonitorInfo& m = monitors.get()[i];
            if (m.primary || count == 1) {
                size = {m.width, m.height};
                break;
            }
        }
    }
    return size;
}

}  // namespace plat
