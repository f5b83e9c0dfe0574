#include "platform/desktop/xwindowtree.h"

#include <X11/Xatom.h>

#include <memory>

namespace plat::xtree {

namespace {

struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};

// Longer than any window list or type list a desktop has, counted in 32-bit units.
constexpr long kMaxPropertyItems = 1 << 16;

}  // namespace

std::vector<Window> children(Display* display, Window parent)
{
    Window root = 0;
    Window parentOfParent = 0;
    Window* raw = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOfParent, &raw, &count))
        return {};
    const std::unique_ptr<Window, XFreeDeleter> owned(raw);
    return raw ? std::vector<Window>(raw, raw + count) : std::vector<Window>{};
}

std::vector<unsigned long> longProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, kMaxPropertyItems, False, type,
                                          &actualType, &actualFormat, &count, &bytesAfter, &raw);
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(raw);
    if (status != Success || !raw || actualType != type || actualFormat != 32)
        return {};
    // Xlib hands 32-bit items over as longs, whatever the width of long.
    const auto* items = reinterpret_cast<const unsigned long*>(raw);
    return std::vector<unsigned long>(items, items + count);
}

bool hasProperty(Display* display, Window window, Atom property)
{
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &actualType,
                                          &actualFormat, &count, &bytesAfter, &raw);
    const std::unique_ptr<unsigned char, XFreeDeleter> owned(raw);
    return status == Success && actualType != None;
}

bool isMapped(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    return attributes.map_state != IsUnmapped;
}

}  // namespace plat::xtree
