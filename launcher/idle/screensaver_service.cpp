#include "launcher/idle/screensaver_service.h"

#include <systemd/sd-bus.h>
#include <time.h>

#include <cstring>

namespace nv::idle {

namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
// Both paths are in use: the interface's own and the older one that
// xdg-screensaver calls.
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

}  // namespace

ScreenSaverService::ScreenSaverService(std::string* why) {
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r < 0) {
    if (why) *why = "no session bus";
    return;
  }
  static const sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ss", "u", &ScreenSaverService::OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("UnInhibit", "u", "", &ScreenSaverService::OnUnInhibit,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  for (int i = 0; i < 2 && r >= 0; ++i)
    r = sd_bus_add_object_vtable(bus, &slots_[i], kPaths[i], kName, vtable, this);
  if (r >= 0)
    r = sd_bus_match_signal(bus, &slots_[2], "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged",
                            &ScreenSaverService::OnNameOwnerChanged, this);
  // Not queued: when another answers the name, its inhibitions are its own.
  if (r >= 0) r = sd_bus_request_name(bus, kName, 0);
  if (r < 0) {
    if (why) *why = r == -EEXIST ? std::string(kName) + " has another owner" : std::strerror(-r);
    for (sd_bus_slot*& slot : slots_) slot = sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
    return;
  }
  bus_ = bus;
}

ScreenSaverService::~ScreenSaverService() {
  for (sd_bus_slot*& slot : slots_) slot = sd_bus_slot_unref(slot);
  if (bus_) sd_bus_flush_close_unref(bus_);
}

int ScreenSaverService::Fd() const { return bus_ ? sd_bus_get_fd(bus_) : -1; }

int ScreenSaverService::TimeoutMs() const {
  if (!bus_) return -1;
  uint64_t at = 0;
  if (sd_bus_get_timeout(bus_, &at) < 0 || at == UINT64_MAX) return -1;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t nowUs = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
  return at <= nowUs ? 0 : int((at - nowUs + 999) / 1000);
}

void ScreenSaverService::Process() {
  if (!bus_) return;
  while (sd_bus_process(bus_, nullptr) > 0) {
  }
}

int ScreenSaverService::OnInhibit(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* me = static_cast<ScreenSaverService*>(self);
  const char* application = nullptr;
  const char* reason = nullptr;
  const int r = sd_bus_message_read(m, "ss", &application, &reason);
  if (r < 0) return r;
  const char* sender = sd_bus_message_get_sender(m);
  uint32_t cookie = me->nextCookie_++;
  if (cookie == 0) cookie = me->nextCookie_++;
  me->inhibitions_[cookie] = sender ? sender : "";
  return sd_bus_reply_method_return(m, "u", cookie);
}

int ScreenSaverService::OnUnInhibit(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* me = static_cast<ScreenSaverService*>(self);
  uint32_t cookie = 0;
  const int r = sd_bus_message_read(m, "u", &cookie);
  if (r < 0) return r;
  me->inhibitions_.erase(cookie);
  return sd_bus_reply_method_return(m, "");
}

int ScreenSaverService::OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
  auto* me = static_cast<ScreenSaverService*>(self);
  const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  if (!name || (newOwner && *newOwner)) return 0;
  for (auto it = me->inhibitions_.begin(); it != me->inhibitions_.end();)
    it = it->second == name ? me->inhibitions_.erase(it) : std::next(it);
  return 0;
}

}  // namespace nv::idle
