#pragma once
// What a session bus started by autolaunch leaves behind: dbus-launch and
// the dbus-daemon it starts (processes of this world), the selection
// dbus-launch owns on the display to publish the bus, and the file it
// writes under ~/.dbus/session-bus. Taken before a program starts and after
// it has ended, the two must be equal.
#include <sys/types.h>

#include <ostream>
#include <set>
#include <string>

namespace bustest {

struct BusTraces {
  std::set<pid_t> processes;    // dbus-launch and dbus-daemon of this world
  unsigned long publisher = 0;  // owner of this user's bus selection on the display
  std::set<std::string> files;  // names in HOME/.dbus/session-bus
  bool operator==(const BusTraces&) const = default;
};

void PrintTo(const BusTraces& t, std::ostream* os);

// home: the home the programs see (dbus-launch writes its file there). The
// display part is left 0 when the display does not open.
BusTraces Traces(const std::string& home);

// The name of this user's bus selection on the display, as dbus-launch
// makes it from the user name and the machine id.
std::string SelectionName();

// Starts a bus the way a client with no bus named does (dbus-launch
// --autolaunch): published on this display. Its address, or empty.
std::string AutolaunchBus();

// A private session bus listening on the socket path; its address, or
// empty. It ends with the world.
std::string StartBus(const std::string& socketPath);

// Whether process pid has a connection to the bus at address.
bool ConnectedTo(const std::string& address, pid_t pid);

}  // namespace bustest
