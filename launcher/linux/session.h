#pragma once
// Which window system the launcher works with: Wayland when WAYLAND_DISPLAY
// names a compositor's socket that takes a connection, X11 otherwise; the
// renderer decides by the same rule. NIVORELLE_BACKEND=wayland or x11
// forces either (platform/window_system.h).
#include <cstdio>
#include <string>

#include "launcher/core/command_line.h"
#include "platform/window_system.h"

namespace nv::launcher {

// X11 or Wayland, once decided (never Auto).
using nv::Backend;

// The socket WAYLAND_DISPLAY names: the value itself when it is absolute,
// else $XDG_RUNTIME_DIR/value (the runtime folder must be absolute). Empty
// when it names none.
std::string WaylandSocketPath(const char* waylandDisplay, const char* runtimeDir);

// Whether a Unix stream socket at path accepts a connection now (the
// connection is closed again at once).
bool SocketAccepts(const std::string& path);

struct SessionChoice {
  Backend backend = Backend::X11;
  std::string error;  // not empty: one line to say, and the exit status is 1
};

// backend: $NIVORELLE_BACKEND (null or empty: decide by the socket).
SessionChoice ChooseSession(const char* backend, const char* waylandDisplay, const char* runtimeDir);

// The Qt platform plugin for backend: "wayland" or "xcb" where
// qtQpaPlatform ($QT_QPA_PLATFORM) is unset, empty or names the other
// system's plugin; else qtQpaPlatform as it is (offscreen, say).
std::string QtPlatformFor(Backend backend, const char* qtQpaPlatform);

// For one start, before the toolkit: decides the session from the
// environment (a hosted run draws into an X window, so it is X11's), and
// sets QT_QPA_PLATFORM and, for the renderer to follow the same choice,
// NIVORELLE_BACKEND. A preview (/p names an X window) under Wayland, or an
// unusable NIVORELLE_BACKEND: one line on err, and false (exit status 1).
bool EnterSession(Mode mode, bool hosted, std::FILE* err);

// The one decided at start-up, for the parts that differ (X only: window
// titles, the pointer through XFixes). X11 until set.
void SetSessionBackend(Backend backend);
bool OnWayland();

}  // namespace nv::launcher
