#include "launcher/idle/screensaver_service.h"

#include <sys/random.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "launcher/idle/idle_source.h"

namespace nv::idle {

namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
// Both paths are in use: the interface's own and the older one that
// xdg-screensaver calls.
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
// Messages handled per turn of the watcher's loop.
constexpr int kBatch = 64;
constexpr int kRetryMs = 2000;

uint32_t RandomCookie() {
  uint32_t v = 0;
  while (getrandom(&v, sizeof v, 0) != sizeof v) {
  }
  return v;
}

}  // namespace

ScreenSaverService::ScreenSaverService(std::string* why) { Connect(why); }

ScreenSaverService::~ScreenSaverService() { Disconnect(); }

bool ScreenSaverService::Connect(std::string* why) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) {
    if (why) *why = "no session bus";
    return false;
  }
  static const sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ss", "u", &ScreenSaverService::OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("UnInhibit", "u", "", &ScreenSaverService::OnUnInhibit,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  int r = 0;
  for (int i = 0; i < 2 && r >= 0; ++i)
    r = sd_bus_add_object_vtable(bus, &slots_[i], kPaths[i], kName, vtable, this);
  if (r >= 0)
    r = sd_bus_match_signal(bus, &slots_[2], "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged",
                            &ScreenSaverService::OnNameOwnerChanged, this);
  if (r < 0) {
    if (why) *why = std::strerror(-r);
    for (sd_bus_slot*& slot : slots_) slot = sd_bus_slot_unref(slot);
    sd_bus_close_unref(bus);
    return false;
  }
  bus_ = bus;
  hadBus_ = true;
  return TakeName(why);
}

void ScreenSaverService::Disconnect() {
  for (sd_bus_slot*& slot : slots_) slot = sd_bus_slot_unref(slot);
  // Not flushed: replies to a flood must not hold up the watcher's end.
  if (bus_) sd_bus_close_unref(bus_);
  bus_ = nullptr;
  serving_ = false;
  more_ = false;
  inhibitions_.clear();
  perCaller_.clear();
}

// Not queued: while another answers the name, its inhibitions are its own.
bool ScreenSaverService::TakeName(std::string* why) {
  const int r = sd_bus_request_name(bus_, kName, 0);
  serving_ = r >= 0;
  if (!serving_ && why)
    *why = r == -EEXIST ? std::string(kName) + " has another owner" : std::strerror(-r);
  return serving_;
}

int ScreenSaverService::Fd() const { return bus_ ? sd_bus_get_fd(bus_) : -1; }

int ScreenSaverService::TimeoutMs() const {
  if (!bus_) {
    if (!hadBus_) return -1;
    const int64_t left = retryAtMs_ - NowMs();
    return left < 0 ? 0 : int(left);
  }
  if (more_) return 0;
  uint64_t at = 0;
  if (sd_bus_get_timeout(bus_, &at) < 0 || at == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nowUs = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
  if (at <= nowUs) return 0;
  const uint64_t ms = (at - nowUs + 999) / 1000;
  return ms > 1000000000 ? 1000000000 : int(ms);
}

void ScreenSaverService::Process() {
  if (!bus_) {
    if (hadBus_ && NowMs() >= retryAtMs_ && !Connect(nullptr) && !bus_)
      retryAtMs_ = NowMs() + kRetryMs;
    return;
  }
  more_ = false;
  for (int i = 0; i < kBatch; ++i) {
    const int r = sd_bus_process(bus_, nullptr);
    if (r == 0) return;
    if (r < 0) {
      // The bus went: so did every caller, and their inhibitions with them.
      Disconnect();
      retryAtMs_ = NowMs() + kRetryMs;
      return;
    }
  }
  more_ = true;
}

std::string ScreenSaverService::Newest() const {
  const Inhibition* newest = nullptr;
  for (const auto& [cookie, i] : inhibitions_)
    if (!newest || i.order > newest->order) newest = &i;
  if (!newest) return "";
  std::string text = newest->application.empty() ? newest->caller : newest->application;
  if (!newest->reason.empty()) text += ", " + newest->reason;
  return text;
}

int ScreenSaverService::OnInhibit(sd_bus_message* m, void* self, sd_bus_error* error) {
  auto* me = static_cast<ScreenSaverService*>(self);
  const char* application = nullptr;
  const char* reason = nullptr;
  const int r = sd_bus_message_read(m, "ss", &application, &reason);
  if (r < 0) return r;
  const char* sender = sd_bus_message_get_sender(m);
  const std::string caller = sender ? sender : "";
  size_t& held = me->perCaller_[caller];
  if (held >= kMaxPerCaller || me->inhibitions_.size() >= kMaxInhibitions) {
    if (held == 0) me->perCaller_.erase(caller);
    return sd_bus_error_set(error, SD_BUS_ERROR_LIMITS_EXCEEDED, "too many inhibitions");
  }
  // Not guessable, so no other caller can name it.
  uint32_t cookie = 0;
  do {
    cookie = RandomCookie();
  } while (cookie == 0 || me->inhibitions_.count(cookie));
  // Text from another program: kept short and to one line.
  auto clean = [](const char* s) {
    std::string t(s ? s : "");
    if (t.size() > 80) t.resize(80);
    for (char& c : t)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return t;
  };
  me->inhibitions_[cookie] = {caller, clean(application), clean(reason), ++me->order_};
  ++held;
  return sd_bus_reply_method_return(m, "u", cookie);
}

int ScreenSaverService::OnUnInhibit(sd_bus_message* m, void* self, sd_bus_error* error) {
  auto* me = static_cast<ScreenSaverService*>(self);
  uint32_t cookie = 0;
  const int r = sd_bus_message_read(m, "u", &cookie);
  if (r < 0) return r;
  const char* sender = sd_bus_message_get_sender(m);
  const auto it = me->inhibitions_.find(cookie);
  if (it == me->inhibitions_.end() || it->second.caller != (sender ? sender : ""))
    return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "not an inhibition of this caller");
  auto held = me->perCaller_.find(it->second.caller);
  if (held != me->perCaller_.end() && --held->second == 0) me->perCaller_.erase(held);
  me->inhibitions_.erase(it);
  return sd_bus_reply_method_return(m, "");
}

void ScreenSaverService::DropCaller(const std::string& caller) {
  if (perCaller_.erase(caller) == 0) return;
  for (auto it = inhibitions_.begin(); it != inhibitions_.end();)
    it = it->second.caller == caller ? inhibitions_.erase(it) : std::next(it);
}

int ScreenSaverService::OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* me = static_cast<ScreenSaverService*>(self);
  const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  if (!name || (newOwner && *newOwner)) return 0;
  if (std::strcmp(name, kName) == 0) {
    // The desktop's own service went: serve it from here on.
    if (!me->serving_) me->TakeName(nullptr);
    return 0;
  }
  me->DropCaller(name);
  return 0;
}

}  // namespace nv::idle
