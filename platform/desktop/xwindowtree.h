#pragma once

#include <X11/Xlib.h>

#include <vector>

// Reading windows and their properties from the server. Every function
// gives an empty or false answer for a window that no longer exists; the
// caller keeps an XErrorTrap alive around them.
namespace plat::xtree {

std::vector<Window> children(Display* display, Window parent);
// A property made of 32-bit items (atoms, window ids, cardinals) of the given type.
std::vector<unsigned long> longProperty(Display* display, Window window, Atom property, Atom type);
bool hasProperty(Display* display, Window window, Atom property);
// Mapped by its client, whether or not its ancestors are (a window manager
// hides a frame on another virtual desktop, not the window inside it).
bool isMapped(Display* display, Window window);

}  // namespace plat::xtree
