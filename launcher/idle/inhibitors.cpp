#include "launcher/idle/inhibitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <systemd/sd-bus.h>
// Xlib's None would hide IdleEvent::None.
#undef None

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/idle/screensaver_service.h"

namespace nv::idle {

namespace {

// A service that hangs must not hang the watcher: each question has this long.
constexpr uint64_t kAskTimeoutUs = 500'000;
// Players reset the X server's idle time on a period (mpv every 10 s), so
// in a Wayland session X activity this recent holds a run back even when
// the idle time is shorter.
constexpr int64_t kXResetPeriodMs = 15'000;

constexpr uint32_t kPolicyChangeScreenSettings = 4;  // Plasma's policy agent
constexpr uint32_t kSessionInhibitIdle = 8;          // GNOME's and MATE's session managers

struct Call {
  sd_bus_message* reply = nullptr;
  ~Call() { sd_bus_message_unref(reply); }
  // A method call that starts no service; false when nobody answers.
  template <typename... Args>
  bool Ask(sd_bus* bus, const char* dest, const char* path, const char* iface, const char* member,
           const char* types = nullptr, Args... args) {
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus, &m, dest, path, iface, member);
    if (r >= 0) r = sd_bus_message_set_auto_start(m, 0);
    if (r >= 0 && types) r = sd_bus_message_append(m, types, args...);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (r >= 0) r = sd_bus_call(bus, m, kAskTimeoutUs, &error, &reply);
    sd_bus_error_free(&error);
    sd_bus_message_unref(m);
    return r >= 0;
  }
  bool Yes() {
    int b = 0;
    return sd_bus_message_read(reply, "b", &b) >= 0 && b;
  }
};

// Plasma's power management: who asked it not to change the screen.
bool PolicyAgentHolds(sd_bus* bus, std::string* by) {
  constexpr const char* name = "org.kde.Solid.PowerManagement.PolicyAgent";
  constexpr const char* path = "/org/kde/Solid/PowerManagement/PolicyAgent";
  Call has;
  if (!has.Ask(bus, name, path, name, "HasInhibition", "u", kPolicyChangeScreenSettings) ||
      !has.Yes())
    return false;
  *by = name;
  Call list;
  if (list.Ask(bus, name, path, name, "ListInhibitions") &&
      sd_bus_message_enter_container(list.reply, 'a', "(ss)") > 0) {
    const char *app = nullptr, *reason = nullptr;
    if (sd_bus_message_read(list.reply, "(ss)", &app, &reason) > 0 && app)
      *by += std::string(": ") + app + (reason && *reason ? std::string(", ") + reason : "");
  }
  return true;
}

bool PowerManagementHolds(sd_bus* bus, std::string* by) {
  Call has;
  if (!has.Ask(bus, "org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
               "org.freedesktop.PowerManagement.Inhibit", "HasInhibit") ||
      !has.Yes())
    return false;
  *by = "org.freedesktop.PowerManagement.Inhibit";
  return true;
}

bool SessionManagerHolds(sd_bus* bus, std::string* by) {
  for (const char* desk : {"gnome", "mate"}) {
    const std::string name = std::string("org.") + desk + ".SessionManager";
    const std::string path = std::string("/org/") + desk + "/SessionManager";
    Call is;
    if (is.Ask(bus, name.c_str(), path.c_str(), name.c_str(), "IsInhibited", "u",
               kSessionInhibitIdle) &&
        is.Yes()) {
      *by = name;
      return true;
    }
  }
  return false;
}

// logind's "idle" block inhibitors, on the system bus where logind runs.
class Logind {
 public:
  ~Logind() {
    if (bus_) sd_bus_close_unref(bus_);
  }
  bool Holds(std::string* by) {
    if (!bus_ || !sd_bus_is_open(bus_)) {
      if (bus_) sd_bus_close_unref(bus_);
      bus_ = nullptr;
      if (sd_bus_open_system(&bus_) < 0) {
        bus_ = nullptr;
        return false;
      }
    }
    constexpr const char* name = "org.freedesktop.login1";
    constexpr const char* path = "/org/freedesktop/login1";
    Call get;
    if (!get.Ask(bus_, name, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                 "org.freedesktop.login1.Manager", "BlockInhibited"))
      return false;
    const char* what = nullptr;
    if (sd_bus_message_read(get.reply, "v", "s", &what) < 0 || !what) return false;
    bool idle = false;
    for (const char *p = what, *end; *p; p = *end ? end + 1 : end) {
      end = std::strchr(p, ':');
      if (!end) end = p + std::strlen(p);
      idle = idle || (end - p == 4 && std::strncmp(p, "idle", 4) == 0);
    }
    if (!idle) return false;
    *by = "logind";
    // Who, and why, for the line.
    Call list;
    if (list.Ask(bus_, name, path, "org.freedesktop.login1.Manager", "ListInhibitors") &&
        sd_bus_message_enter_container(list.reply, 'a', "(ssssuu)") > 0) {
      const char *w = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
      uint32_t uid = 0, pid = 0;
      while (sd_bus_message_read(list.reply, "(ssssuu)", &w, &who, &why, &mode, &uid, &pid) > 0) {
        if (w && std::strstr(w, "idle") && mode && std::strcmp(mode, "block") == 0) {
          *by += std::string(": ") + (who ? who : "") + (why && *why ? std::string(", ") + why : "");
          break;
        }
      }
    }
    return true;
  }

 private:
  sd_bus* bus_ = nullptr;
};

// xdg-screensaver suspend WINDOW, where the X server's saver is off
// already (Xwayland's is by default) and so "xset s off" changes nothing:
// its own record, a file per user and display listing each suspending
// window with the watching process, is what is left to ask.
bool XdgScreensaverHolds(const std::string& display, std::string* by) {
  const char* user = std::getenv("USER");
  std::string name = display;
  for (char& c : name)
    if (c == ':') c = '-';
  const std::string path = "/tmp/xdg-screensaver-" + std::string(user ? user : "") + "-" + name;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  char text[4096];
  ssize_t n = 0;
  // Only the user's own: another user's file must not hold our saver back.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid())
    n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  for (char* line = std::strtok(text, "\n"); line; line = std::strtok(nullptr, "\n")) {
    const char* colon = std::strchr(line, ':');
    if (!colon) continue;
    const long pid = std::strtol(colon + 1, nullptr, 10);
    if (pid > 0 && kill(pid_t(pid), 0) == 0) {
      *by = "xdg-screensaver suspend (window " + std::string(line, size_t(colon - line)) + ")";
      return true;
    }
  }
  return false;
}

// Xwayland's own idle time and saver setting: X clients inhibit there
// (XResetScreenSaver, xset s off), where the compositor never hears it.
// Xwayland has SYNC's IDLETIME but no MIT-SCREEN-SAVER.
class Xwayland {
 public:
  Xwayland() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    name_ = name;
    display_ = XOpenDisplay(name);
    if (!display_) {
      std::fprintf(stderr, "Nivorelle.scr: %s not asked: it does not answer\n", name);
      return;
    }
    // Xwayland going is not the session's end: it is just not asked again.
    XSetIOErrorExitHandler(display_, &Xwayland::OnLost, this);
    int event = 0, error = 0, major = 0, minor = 0, n = 0;
    if (XSyncQueryExtension(display_, &event, &error) && XSyncInitialize(display_, &major, &minor)) {
      XSyncSystemCounter* counters = XSyncListSystemCounters(display_, &n);
      for (int i = 0; i < n; ++i)
        if (std::strcmp(counters[i].name, "IDLETIME") == 0) counter_ = counters[i].counter;
      if (counters) XSyncFreeSystemCounterList(counters);
    }
    // Off from the start (Xwayland's default) says nothing; turned off
    // later, it is a player's doing.
    saverWasOn_ = Timeout() > 0;
  }
  ~Xwayland() {
    if (display_ && !lost_) XCloseDisplay(display_);
  }
  int Fd() const { return display_ && !lost_ ? ConnectionNumber(display_) : -1; }
  void Drain() {
    if (!display_ || lost_) return;
    while (!lost_ && XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
    }
  }
  bool SaverOff() const { return saverWasOn_ && Timeout() == 0; }
  bool Holds(int64_t idleMs, std::string* by) {
    if (!display_ || lost_) return false;
    if (SaverOff()) {
      *by = "Xwayland " + name_ + ": its saver is off (xset s off)";
      return true;
    }
    if (XdgScreensaverHolds(name_, by)) return true;
    if (counter_ == 0) return false;
    XSyncValue v;
    if (!XSyncQueryCounter(display_, counter_, &v) || lost_) return false;
    const int64_t idle = (int64_t(XSyncValueHigh32(v)) << 32) | int64_t(XSyncValueLow32(v));
    if (idle < std::max(idleMs, kXResetPeriodMs)) {
      *by = "Xwayland " + name_ + ": X input or a player's reset of its idle time";
      return true;
    }
    return false;
  }

 private:
  int Timeout() const {
    if (!display_ || lost_) return -1;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    return lost_ ? -1 : timeout;
  }
  static void OnLost(Display*, void* self) { static_cast<Xwayland*>(self)->lost_ = true; }
  std::string name_;
  Display* display_ = nullptr;
  XSyncCounter counter_ = 0;
  bool saverWasOn_ = false;
  bool lost_ = false;
};

class Guarded final : public IdleSource {
 public:
  Guarded(std::unique_ptr<IdleSource> source, bool wayland, int64_t idleMs)
      : source_(std::move(source)), idleMs_(idleMs) {
    std::string why;
    service_ = std::make_unique<ScreenSaverService>(&why);
    if (!service_->Serving())
      std::fprintf(stderr, "Nivorelle.scr: org.freedesktop.ScreenSaver not served: %s\n",
                   why.c_str());
    if (wayland) xwayland_ = std::make_unique<Xwayland>();
  }

  std::string Name() const override { return source_->Name(); }
  std::vector<int> Fds() const override {
    std::vector<int> fds = source_->Fds();
    if (service_->Fd() >= 0) fds.push_back(service_->Fd());
    if (xwayland_ && xwayland_->Fd() >= 0) fds.push_back(xwayland_->Fd());
    return fds;
  }
  int TimeoutMs() const override {
    const int a = source_->TimeoutMs(), b = service_->TimeoutMs();
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
  }
  void WatchIdle(int64_t ms) override { source_->WatchIdle(ms); }
  void WatchActive() override { source_->WatchActive(); }
  IdleEvent Dispatch() override {
    service_->Process();
    if (xwayland_) xwayland_->Drain();
    return source_->Dispatch();
  }

  bool Inhibited() override {
    service_->Process();
    if (service_->Inhibited()) {
      heldBy_ = "org.freedesktop.ScreenSaver: " + service_->Newest();
      return true;
    }
    if (source_->Inhibited()) {
      heldBy_ = source_->HeldBy();
      return true;
    }
    if (sd_bus* bus = service_->Bus()) {
      if (PolicyAgentHolds(bus, &heldBy_) || PowerManagementHolds(bus, &heldBy_) ||
          SessionManagerHolds(bus, &heldBy_))
        return true;
    }
    if (logind_.Holds(&heldBy_)) return true;
    if (xwayland_ && xwayland_->Holds(idleMs_, &heldBy_)) return true;
    return false;
  }
  std::string HeldBy() const override { return heldBy_; }
  std::string StartNote() const override {
    std::string note = source_->StartNote();
    if (note.empty() && xwayland_ && xwayland_->SaverOff())
      note = "Xwayland's saver is off (xset s off): no run starts until it is on again (xset s on)";
    return note;
  }

 private:
  std::unique_ptr<IdleSource> source_;
  std::unique_ptr<ScreenSaverService> service_;
  std::unique_ptr<Xwayland> xwayland_;
  Logind logind_;
  int64_t idleMs_;
  std::string heldBy_;
};

}  // namespace

std::unique_ptr<IdleSource> WithInhibitors(std::unique_ptr<IdleSource> source, bool wayland,
                                           int64_t idleMs) {
  return std::make_unique<Guarded>(std::move(source), wayland, idleMs);
}

}  // namespace nv::idle
