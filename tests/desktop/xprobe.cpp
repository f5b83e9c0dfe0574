#include "tests/desktop/xprobe.h"

#include <QDeadlineTimer>
#include <QThread>

#include "platform/desktop/xerrortrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace desktoptest {

namespace {

constexpr int kWaitLimitMs = 10000;
constexpr int kPollMs = 10;
constexpr int kResendMs = 250;

struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};

std::vector<unsigned long> longProperty(Display* display, Window window, const char* name, Atom type)
{
    const plat::XErrorTrap trap(display);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False,
                                          type, &actualType, &format, &count, &after, &raw);
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(raw);
    if (status != Success || !raw || actualType != type || format != 32)
        return {};
    const auto* items = reinterpret_cast<const unsigned long*>(raw);
    return {items, items + count};
}

bool windowManagerRuns(Display* display)
{
    const std::vector<unsigned long> check =
        longProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !check.empty() && mapState(display, check.front()).has_value();
}

}  // namespace

void DisplayCloser::operator()(XDisplay* display) const
{
    XCloseDisplay(display);
}

DisplayPtr connect(const QString& displayName)
{
    return DisplayPtr(XOpenDisplay(displayName.toLocal8Bit().constData()));
}

bool hasExtension(Display* display, const char* name)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display, name, &opcode, &event, &error);
}

std::optional<MapState> mapState(Display* display, Window window)
{
    const plat::XErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    switch (attributes.map_state) {
    case IsViewable:
        return MapState::Viewable;
    case IsUnviewable:
        return MapState::Unviewable;
    default:
        return MapState::Unmapped;
    }
}

Window focusedWindow(Display* display)
{
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    return focus;
}

std::vector<Window> clientList(Display* display)
{
    return longProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
}

void unmap(Display* display, Window window)
{
    XUnmapWindow(display, window);
    XSync(display, False);
}

QPoint pointerPosition(Display* display)
{
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &buttons);
    return {x, y};
}

void warpPointer(Display* display, QPoint to)
{
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, to.x(), to.y());
    XSync(display, False);
}

bool waitUntil(const std::function<bool()>& condition)
{
    const QDeadlineTimer limit(kWaitLimitMs);
    while (!condition()) {
        if (limit.hasExpired())
            return false;
        QThread::msleep(kPollMs);
    }
    return true;
}

bool settle(Display* display)
{
    XSync(display, False);
    if (!windowManagerRuns(display))
        return true;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // Asked again now and then: a manager that is still starting drops
    // what came before its event loop ran.
    const QDeadlineTimer limit(kWaitLimitMs);
    bool answered = false;
    while (!answered && !limit.hasExpired()) {
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XSync(display, False);
        const QDeadlineTimer retry(kResendMs);
        while (!(answered = !longProperty(display, probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty()) &&
               !retry.hasExpired())
            QThread::msleep(kPollMs);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return answered;
}

Window makeFocusedWindow(Display* display)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 300, 300, 200, 200, 0, 0, 0);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XMapWindow(display, window);
    XSync(display, False);
    if (!waitUntil([&] { return mapState(display, window) == MapState::Viewable; }) || !settle(display))
        return 0;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    if (!settle(display) || focusedWindow(display) != window)
        return 0;
    return window;
}

Window parseWindowId(const QByteArray& line)
{
    bool ok = false;
    const unsigned long id = line.trimmed().toULong(&ok, 0);
    return ok ? id : 0;
}

}  // namespace desktoptest
