#pragma once
// The session bus the launcher's libraries connect to. Qt's accessibility
// bridge and SDL's audio start both ask libdbus for it, and with none named
// libdbus autolaunches one (dbus-launch and a dbus-daemon) that outlives
// the launcher. A run needs no bus; the dialog may use one that exists.
#include <functional>
#include <string>

namespace nv::launcher {

// Before the toolkit starts. When DBUS_SESSION_BUS_ADDRESS names no bus
// (unset or empty), names the bus that libdbus would find without starting
// one: the user's bus at $XDG_RUNTIME_DIR/bus, else the one publishedBus
// returns, which an earlier autolaunch published on the X display (empty
// function: none to look on, as under Wayland); else "disabled:", an
// address that starts nothing. The renderer and the music inherit it.
void NameSessionBus(const std::function<std::string()>& publishedBus);

}  // namespace nv::launcher
