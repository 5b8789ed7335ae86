#pragma once
// Top-level windows by exact title, from any process (FindWindow's job).
// Works with and without a reparenting window manager: _NET_CLIENT_LIST
// when the root has one, else windows carrying WM_STATE, else the root's
// children. Titles are UTF-8; _NET_WM_NAME is read first, then WM_NAME.
#include <string>
#include <string_view>

typedef struct _XDisplay Display;

namespace nv::x11 {

// The window's id, or 0 when no top-level window has exactly this title.
unsigned long FindWindowByTitle(Display* dpy, std::string_view title);

// The same over a connection of its own to $DISPLAY, kept open for later
// calls. False when no such window exists or no display can be reached.
bool WindowWithTitleExists(std::string_view title);

// The title of a window as FindWindowByTitle compares it.
std::string WindowTitle(Display* dpy, unsigned long window);

}  // namespace nv::x11
