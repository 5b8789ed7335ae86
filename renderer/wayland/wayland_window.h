#pragma once
// The renderer's own surfaces under a Wayland compositor: one per output,
// an overlay layer surface where the compositor offers the layer shell
// (wlroots compositors, KDE), else a fullscreen xdg toplevel; GL through
// EGL, the same scene as on X11.
#include <string>

#include "renderer/gl/renderer.h"

struct wl_display;

namespace nv::renderer {

// The compositor the environment names (WAYLAND_DISPLAY, else wayland-0),
// as shown in messages.
std::string WaylandDisplayName();

// The connection to that compositor, or nullptr.
wl_display* ConnectWayland();

// Why ConnectWayland failed, for the one line on stderr.
std::string WaylandConnectProblem();

// One frame stepped and drawn on every output (or the first one only, with
// AllMonitors=0), following outputs as they come and go, until a character
// key, SIGTERM, SIGINT, SIGHUP or the compositor's end: then status 0.
// Returns 1 after one line on stderr when EGL, a desktop GL compatibility
// context or a shell is missing, before any surface is made.
int RunWayland(Scene& scene, wl_display* display);

}  // namespace nv::renderer
