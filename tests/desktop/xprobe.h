#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Xlib's own name for a connection; Xlib itself stays out of this header,
// since its macros (Bool, Status, None) break Qt's headers.
struct _XDisplay;

// The test's own look at the X server, over a connection of its own, so
// that what the desktop calls did is checked independently of them.
namespace desktoptest {

using XDisplay = ::_XDisplay;
using XWindow = unsigned long;

struct DisplayCloser {
    void operator()(XDisplay* display) const;
};
using DisplayPtr = std::unique_ptr<XDisplay, DisplayCloser>;

DisplayPtr connect(const QString& displayName);
bool hasExtension(XDisplay* display, const char* name);

enum class MapState { Unmapped, Unviewable, Viewable };
// Nothing for a window that is gone.
std::optional<MapState> mapState(XDisplay* display, XWindow window);
XWindow focusedWindow(XDisplay* display);
std::vector<XWindow> clientList(XDisplay* display);
// Unmaps a window as any other client could.
void unmap(XDisplay* display, XWindow window);

QPoint pointerPosition(XDisplay* display);
void warpPointer(XDisplay* display, QPoint to);

// Polls the condition until it holds or a generous limit passes; the limit
// only keeps a broken test from hanging.
bool waitUntil(const std::function<bool()>& condition);

// Returns once the window manager, if one runs, has handled every request
// sent to the server so far (it answers a frame-extents request, which it
// can only do after the requests queued before it).
bool settle(XDisplay* display);

// A plain top-level window, mapped and given the keyboard focus; 0 if it
// could not be done.
XWindow makeFocusedWindow(XDisplay* display);

// A window id of the server parsed from a "0x..." line.
XWindow parseWindowId(const QByteArray& line);

}  // namespace desktoptest
