#include "launcher/qt/session_bus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace nv::launcher {

namespace {

// A value in a D-Bus address: these bytes stand for themselves, the rest
// as %XX.
std::string AddressValue(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : s) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c && std::strchr("-_/.\\*", c));
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// libdbus's own first choice: a socket of ours named "bus" in the runtime
// folder.
std::string UserBus() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return "";
  const std::string path = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || st.st_uid != getuid() || !S_ISSOCK(st.st_mode)) return "";
  return "unix:path=" + AddressValue(path);
}

std::string MachineId() {
  for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::ifstream in(file);
    std::string id;
    if (in >> id && !id.empty()) return id;
  }
  return "";
}

// What dbus-launch looks for before it starts a bus: the owner of this
// user's selection on the display carries the bus's address.
std::string PublishedBus(const char* displayName) {
  const std::string machine = MachineId();
  const passwd* pw = getpwuid(getuid());
  if (machine.empty() || !pw || !pw->pw_name) return "";
  Display* dpy = XOpenDisplay(displayName);
  if (!dpy) return "";
  // The owner may go while we ask: its error is no reason to end.
  const auto old = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::string name = "_DBUS_SESSION_BUS_SELECTION_" + std::string(pw->pw_name) + "_" + machine;
  const Atom selection = XInternAtom(dpy, name.c_str(), True);
  const Atom property = XInternAtom(dpy, "_DBUS_SESSION_BUS_ADDRESS", True);
  const Window owner = selection != None && property != None ? XGetSelectionOwner(dpy, selection)
                                                             : None;
  std::string address;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (owner != None &&
      XGetWindowProperty(dpy, owner, property, 0, 1024, False, XA_STRING, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (type == XA_STRING && format == 8) address.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  XSync(dpy, False);
  XSetErrorHandler(old);
  XCloseDisplay(dpy);
  return address;
}

}  // namespace

void NameSessionBus(const char* displayName) {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named && *named) return;
  std::string address = UserBus();
  if (address.empty() && displayName) address = PublishedBus(displayName);
  if (address.empty()) address = "disabled:";
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace nv::launcher
