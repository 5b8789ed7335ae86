#pragma once
// What dbus-launch looks for before it starts a bus: the owner of this
// user's selection on an X display carries the bus's address.
#include <string>

namespace nv::launcher {

// The address published on displayName; empty when there is none, or no
// display (null) to look on.
std::string PublishedBus(const char* displayName);

}  // namespace nv::launcher
