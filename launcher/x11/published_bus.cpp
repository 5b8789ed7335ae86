#include "launcher/x11/published_bus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace nv::launcher {

namespace {

std::string MachineId() {
  for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::ifstream in(file);
    std::string id;
    if (in >> id && !id.empty()) return id;
  }
  return "";
}

}  // namespace

std::string PublishedBus(const char* displayName) {
  if (!displayName) return "";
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

}  // namespace nv::launcher
