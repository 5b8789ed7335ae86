/*
 * Reads the state of session buses from /proc, the X display and the home folder, so that a test
 * can compare two snapshots taken around a program's run. The display's selection is looked up
 * under a name built from the user name and machine id. The remaining functions run the dbus
 * command-line tools in a shell and parse their output, with an empty string or false when nothing
 * usable comes back.
 */
#include "tests/faults/bus_traces.h"

#include <X11/Xlib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace bustest {

namespace {

// A file that can't be opened gives an empty word, so a process that ends during the scan does no
// harm.
std::string FirstWord(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  in >> word;
  return word;
}

std::string MachineId() {
  // libdbus's order.
  for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"})
    if (std::string id = FirstWord(file); !id.empty()) return id;
  return "";
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

void PrintTo(const BusTraces& t, std::ostream* os) {
  *os << "{processes:";
  for (pid_t p : t.processes)
    *os << ' ' << p << '(' << FirstWord("/proc/" + std::to_string(p) + "/comm") << ')';
  *os << ", publisher: " << t.publisher << ", files:";
  for (const std::string& f : t.files) *os << ' ' << f;
  *os << '}';
}

std::string SelectionName() {
  const passwd* pw = getpwuid(getuid());
  return "_DBUS_SESSION_BUS_SELECTION_" + std::string(pw ? pw->pw_name : "") + "_" + MachineId();
}

BusTraces Traces(const std::string& home) {
  BusTraces t;
  const char* world = std::getenv("NV_WORLD");
  // Entries in environ end in a NUL. With it in the mark, a world /tmp/a does not match a process
  // of /tmp/ab.
  const std::string mark = std::string("NV_WORLD=") + (world ? world : "") + '\0';
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string comm = FirstWord(e.path() / "comm");
    if (comm != "dbus-launch" && comm != "dbus-daemon") continue;
    std::ifstream in(e.path() / "environ", std::ios::binary);
    const std::string env((std::istreambuf_iterator<char>(in)), {});
    if (env.find(mark) != std::string::npos) t.processes.insert(pid_t(std::stol(name)));
  }
  if (Display* dpy = XOpenDisplay(nullptr)) {
    // True asks only for an existing atom: taking a snapshot must not create the name it looks
    // for.
    const Atom selection = XInternAtom(dpy, SelectionName().c_str(), True);
    if (selection != None) t.publisher = XGetSelectionOwner(dpy, selection);
    XCloseDisplay(dpy);
  }
  // With ec a missing folder gives an empty range instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(home + "/.dbus/session-bus", ec))
    t.files.insert(e.path().filename());
  return t;
}

std::string AutolaunchBus() {
  const nvtest::Outcome o = nvtest::Run("env -u DBUS_SESSION_BUS_ADDRESS dbus-launch --autolaunch " +
                                        MachineId() + " --sh-syntax");
  // DBUS_SESSION_BUS_ADDRESS='unix:path=...,guid=...';
  const std::string key = "DBUS_SESSION_BUS_ADDRESS='";
  const size_t at = o.out.find(key);
  if (o.status != 0 || at == std::string::npos) return "";
  const size_t end = o.out.find('\'', at + key.size());
  // With the key (26 characters) at 0 and the closing quote at 42, this takes 42 - 0 - 26 = 16
  // characters from 26 on.
  return end == std::string::npos ? "" : o.out.substr(at + key.size(), end - at - key.size());
}

std::string StartBus(const std::string& socketPath) {
  const nvtest::Outcome o = nvtest::Run("dbus-daemon --session --fork --address=unix:path=" +
                                        Quoted(socketPath) + " --print-address=1");
  std::istringstream lines(o.out);
  std::string address;
  std::getline(lines, address);
  return o.status == 0 ? address : "";
}

bool ConnectedTo(const std::string& address, pid_t pid) {
  const std::string call = "dbus-send --bus=" + Quoted(address) +
                           " --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                           "org.freedesktop.DBus.";
  // Only unique names, those starting with a colon, are kept, as every connection has one. The bus
  // is then asked for the process id behind each.
  const nvtest::Outcome o = nvtest::Run(
      "for n in $(" + call + "ListNames | sed -n 's/^ *string \"\\(:.*\\)\"$/\\1/p'); do " + call +
      "GetConnectionUnixProcessID string:$n | sed -n 's/^ *uint32 //p'; done");
  std::istringstream pids(o.out);
  for (long p; pids >> p;)
    if (p == pid) return true;
  return false;
}

}  // namespace bustest
