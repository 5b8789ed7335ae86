#pragma once
// org.freedesktop.ScreenSaver on the session bus, for X11 sessions whose
// desktop does not answer it: players and presentations Inhibit blanking
// through it and UnInhibit it again. An inhibition ends, too, when its
// caller leaves the bus.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>


namespace nv::idle {

class ScreenSaverService {
 public:
  // Not Serving() when there is no session bus or another owns the name;
  // *why then says which.
  explicit ScreenSaverService(std::string* why);
  ~ScreenSaverService();
  ScreenSaverService(const ScreenSaverService&) = delete;
  ScreenSaverService& operator=(const ScreenSaverService&) = delete;

  bool Serving() const { return bus_ != nullptr; }
  int Fd() const;
  // Until the bus next needs a turn (a reply's timeout, say); -1 for none.
  int TimeoutMs() const;
  // Handles what came in.
  void Process();
  bool Inhibited() const { return !inhibitions_.empty(); }

 private:
  static int OnInhibit(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnUnInhibit(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error* error);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* slots_[3] = {};
  uint32_t nextCookie_ = 1;
  std::map<uint32_t, std::string> inhibitions_;  // cookie → the caller's unique name
};

}  // namespace nv::idle
