// GNOME's idle time: mutter's IdleMonitor on the session bus. Its idle
// watches stay armed and fire each time the idle time crosses their
// interval, its user-active watches fire once; both end with our
// connection. Idle is said once per WatchIdle here, so a watch that has
// fired is removed.
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "launcher/idle/idle_source.h"

namespace nv::idle {

namespace {

constexpr const char* kMonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMonitorInterface = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kSessionName = "org.gnome.SessionManager";
constexpr const char* kSessionPath = "/org/gnome/SessionManager";
constexpr const char* kSessionInterface = "org.gnome.SessionManager";
// gnome-session's inhibitor flag for "do not consider the session idle".
constexpr uint32_t kInhibitIdle = 8;
// No method here waits longer: a service that hangs must not hang the watcher.
constexpr uint64_t kCallTimeoutUs = 5'000'000;

std::string ErrorText(int negErrno, const sd_bus_error* error) {
  if (error && sd_bus_error_is_set(error) && error->message) return error->message;
  return std::strerror(-negErrno);
}

struct BusDeleter {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusDeleter>;

// A method call that starts no service, answered within kCallTimeoutUs.
template <typename... Args>
int Call(sd_bus* bus, const char* dest, const char* path, const char* iface, const char* member,
         sd_bus_message** reply, std::string* why, const char* types, Args... args) {
  sd_bus_message* m = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int r = sd_bus_message_new_method_call(bus, &m, dest, path, iface, member);
  if (r >= 0) r = sd_bus_message_set_auto_start(m, 0);
  if (r >= 0 && types) r = sd_bus_message_append(m, types, args...);
  if (r >= 0) r = sd_bus_call(bus, m, kCallTimeoutUs, &error, reply);
  if (r < 0 && why) *why = ErrorText(r, &error);
  sd_bus_message_unref(m);
  sd_bus_error_free(&error);
  return r;
}

// Whether name has an owner now; never starts a service to find out.
int HasOwner(sd_bus* bus, const char* name, bool* owned, std::string* why) {
  sd_bus_message* reply = nullptr;
  int r = Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "NameHasOwner", &reply, why, "s", name);
  if (r >= 0) {
    int has = 0;
    r = sd_bus_message_read(reply, "b", &has);
    *owned = has != 0;
    if (r < 0 && why) *why = std::strerror(-r);
  }
  sd_bus_message_unref(reply);
  return r;
}

class GnomeIdle final : public IdleSource {
 public:
  explicit GnomeIdle(BusPtr bus) : bus_(std::move(bus)) {}
  ~GnomeIdle() override {
    // The watches end with the connection anyway; removing them first keeps
    // a shared connection's monitor tidy.
    if (!lost_) {
      Remove(&idleWatch_);
      Remove(&activeWatch_);
    }
    sd_bus_slot_unref(firedSlot_);
    sd_bus_slot_unref(ownerSlot_);
  }

  // The matches go in before any watch exists, so no firing is missed.
  bool Subscribe(std::string* why) {
    int r = sd_bus_match_signal(bus_.get(), &firedSlot_, kMonitorName, kMonitorPath,
                                kMonitorInterface, "WatchFired", &GnomeIdle::OnFired, this);
    if (r >= 0) {
      r = sd_bus_match_signal(bus_.get(), &ownerSlot_, "org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                              &GnomeIdle::OnOwnerChanged, this);
    }
    if (r < 0) {
      *why = std::string("cannot watch the session bus: ") + std::strerror(-r);
      return false;
    }
    return true;
  }

  std::string Name() const override { return kMonitorName; }

  std::vector<int> Fds() const override {
    const int fd = sd_bus_get_fd(bus_.get());
    if (fd < 0 || lost_) return {};
    return {fd};
  }

  int TimeoutMs() const override {
    if (!pending_.empty()) return 0;
    uint64_t until = 0;
    if (lost_ || sd_bus_get_timeout(bus_.get(), &until) < 0) return 0;
    if (until == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowUs = uint64_t(now.tv_sec) * 1'000'000 + uint64_t(now.tv_nsec) / 1000;
    if (until <= nowUs) return 0;
    const uint64_t ms = (until - nowUs + 999) / 1000;
    return ms > 1'000'000'000 ? 1'000'000'000 : int(ms);
  }

  void WatchIdle(int64_t ms) override {
    Remove(&idleWatch_);
    DropPending(IdleEvent::Idle);
    if (lost_) return;
    sd_bus_message* reply = nullptr;
    std::string why;
    // mutter's watch counts from the last input and fires at once when the
    // user is already away longer; ours counts from now, or a run that ends
    // at once without input would be started again and again.
    uint64_t idleNow = 0;
    if (Call(bus_.get(), kMonitorName, kMonitorPath, kMonitorInterface, "GetIdletime", &reply, &why,
             nullptr) >= 0)
      sd_bus_message_read(reply, "t", &idleNow);
    sd_bus_message_unref(reply);
    reply = nullptr;
    if (Call(bus_.get(), kMonitorName, kMonitorPath, kMonitorInterface, "AddIdleWatch", &reply,
             &why, "t", idleNow + uint64_t(ms < 1 ? 1 : ms)) < 0 ||
        sd_bus_message_read(reply, "u", &idleWatch_) < 0) {
      idleWatch_ = 0;
      MarkLostIfGone();
    }
    sd_bus_message_unref(reply);
  }

  void WatchActive() override {
    DropPending(IdleEvent::Active);
    if (activeWatch_ != 0 || lost_) return;
    sd_bus_message* reply = nullptr;
    std::string why;
    if (Call(bus_.get(), kMonitorName, kMonitorPath, kMonitorInterface, "AddUserActiveWatch",
             &reply, &why, nullptr) < 0 ||
        sd_bus_message_read(reply, "u", &activeWatch_) < 0) {
      activeWatch_ = 0;
      MarkLostIfGone();
    }
    sd_bus_message_unref(reply);
  }

  IdleEvent Dispatch() override {
    while (!lost_) {
      const int r = sd_bus_process(bus_.get(), nullptr);
      if (r == 0) break;
      if (r < 0) lost_ = true;  // the bus itself went away
    }
    if (lost_) return IdleEvent::Lost;
    if (pending_.empty()) return IdleEvent::None;
    const IdleEvent e = pending_.front();
    pending_.pop_front();
    return e;
  }

  bool Inhibited() override {
    if (lost_) return false;
    bool owned = false;
    if (HasOwner(bus_.get(), kSessionName, &owned, nullptr) < 0 || !owned) return false;
    sd_bus_message* reply = nullptr;
    int inhibited = 0;
    std::string why;
    if (Call(bus_.get(), kSessionName, kSessionPath, kSessionInterface, "IsInhibited", &reply, &why,
             "u", kInhibitIdle) >= 0 &&
        sd_bus_message_read(reply, "b", &inhibited) < 0) {
      inhibited = 0;
    }
    sd_bus_message_unref(reply);
    return inhibited != 0;
  }

 private:
  static int OnFired(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* me = static_cast<GnomeIdle*>(self);
    uint32_t id = 0;
    if (sd_bus_message_read(m, "u", &id) < 0 || id == 0) return 0;
    if (id == me->idleWatch_) {
      me->Remove(&me->idleWatch_);
      me->pending_.push_back(IdleEvent::Idle);
    } else if (id == me->activeWatch_) {
      me->activeWatch_ = 0;  // mutter has dropped it already
      me->pending_.push_back(IdleEvent::Active);
    }
    return 0;
  }

  static int OnOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
    if (name && std::strcmp(name, kMonitorName) == 0 && (!after || !*after)) {
      static_cast<GnomeIdle*>(self)->lost_ = true;
    }
    return 0;
  }

  void Remove(uint32_t* id) {
    if (*id == 0) return;
    const uint32_t gone = *id;
    *id = 0;
    if (lost_) return;
    std::string why;
    Call(bus_.get(), kMonitorName, kMonitorPath, kMonitorInterface, "RemoveWatch", nullptr, &why,
         "u", gone);
  }

  void DropPending(IdleEvent e) {
    for (auto it = pending_.begin(); it != pending_.end();) {
      it = *it == e ? pending_.erase(it) : it + 1;
    }
  }

  // After a failed call: the monitor or the bus may have gone.
  void MarkLostIfGone() {
    bool owned = false;
    if (!sd_bus_is_open(bus_.get()) || HasOwner(bus_.get(), kMonitorName, &owned, nullptr) < 0 ||
        !owned) {
      lost_ = true;
    }
  }

  BusPtr bus_;
  sd_bus_slot* firedSlot_ = nullptr;
  sd_bus_slot* ownerSlot_ = nullptr;
  uint32_t idleWatch_ = 0, activeWatch_ = 0;
  std::deque<IdleEvent> pending_;
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<IdleSource> OpenGnomeIdle(std::string* why) {
  std::string reason;
  sd_bus* raw = nullptr;
  int r = sd_bus_open_user(&raw);
  if (r < 0) {
    if (why) *why = std::string("no session bus: ") + std::strerror(-r);
    return nullptr;
  }
  BusPtr bus(raw);
  bool owned = false;
  if (HasOwner(bus.get(), kMonitorName, &owned, &reason) < 0) {
    if (why) *why = "no session bus: " + reason;
    return nullptr;
  }
  if (!owned) {
    if (why) *why = std::string("no ") + kMonitorName + " on the session bus";
    return nullptr;
  }
  auto source = std::make_unique<GnomeIdle>(std::move(bus));
  if (!source->Subscribe(why ? why : &reason)) return nullptr;
  return source;
}

}  // namespace nv::idle
