#pragma once
// What the renderer asks of the X server before and beside GL: opening the
// display with a clear word when it cannot, the monitors of the screen, the
// refresh rate, and a window over every monitor.
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "renderer/scene/monitors.h"

namespace nv::renderer {

// The display by name (nullptr: $DISPLAY). On failure one line on stderr,
// naming the display or saying none is set, and nullptr.
Display* OpenDisplayOrSay(const char* name);

// The display's name as it would be opened ($DISPLAY for nullptr).
std::string DisplayName(const char* name);

// The monitors of the default screen: RandR 1.5 monitors, else Xinerama
// heads, else the whole screen as one.
std::vector<Monitor> QueryMonitors(Display* dpy);

// Refresh rate of the primary monitor's mode (RandR); 0 when unknown.
double PrimaryRefreshHz(Display* dpy);

// True when an EWMH window manager runs (its check window exists) and lists
// that atom in _NET_SUPPORTED.
bool WindowManagerSupports(Display* dpy, const char* atomName);
bool WindowManagerRuns(Display* dpy);

// Under a manager that honours _NET_WM_FULLSCREEN_MONITORS: asks for the
// (fullscreen) window to span every monitor.
void RequestFullscreenMonitors(Display* dpy, Window window, const std::vector<Monitor>& monitors);

// For a manager that keeps fullscreen to one monitor: no frame, the given
// rectangle, above the other windows.
void CoverUndecorated(Display* dpy, Window window, const Rect& area);

}  // namespace nv::renderer
