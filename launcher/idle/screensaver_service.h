#pragma once
// org.freedesktop.ScreenSaver on the session bus, for sessions whose desktop
// does not answer it (plain X11, sway and other bare compositors): players
// and presentations Inhibit blanking through it and UnInhibit it again.
// A cookie is released only by the caller that took it, and ends when its
// caller leaves the bus. Where another program owns the name, the service
// stays ready and takes the name up once the owner leaves; when the bus
// itself goes, every inhibition goes with it and the service is taken up
// again on the next bus at the same address.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <string>

namespace nv::idle {

class ScreenSaverService {
 public:
  // A caller holds at most this many cookies at once, all callers together
  // kMaxInhibitions: a flood stays small and the watcher's end quick.
  static constexpr size_t kMaxPerCaller = 64;
  static constexpr size_t kMaxInhibitions = 4096;

  // *why says why it does not serve (no session bus, another owner).
  explicit ScreenSaverService(std::string* why);
  ~ScreenSaverService();
  ScreenSaverService(const ScreenSaverService&) = delete;
  ScreenSaverService& operator=(const ScreenSaverService&) = delete;

  // Owns the name now.
  bool Serving() const { return serving_; }
  // The session bus, for asking other services; nullptr while there is none.
  sd_bus* Bus() const { return bus_; }
  int Fd() const;
  // Until the bus next needs a turn (a reply's timeout, messages left over
  // from a flood, a retry on a bus that went); -1 for none.
  int TimeoutMs() const;
  // Handles a bounded batch of what came in, so a flood cannot keep the
  // watcher from its own signals.
  void Process();
  bool Inhibited() const { return !inhibitions_.empty(); }
  // The most recent inhibition as "application, reason".
  std::string Newest() const;

 private:
  struct Inhibition {
    std::string caller;  // its unique name on the bus
    std::string application, reason;
    uint64_t order = 0;
  };

  bool Connect(std::string* why);
  void Disconnect();
  bool TakeName(std::string* why);
  void DropCaller(const std::string& caller);

  static int OnInhibit(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnUnInhibit(sd_bus_message* m, void* self, sd_bus_error* error);
  static int OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error* error);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* slots_[3] = {};
  bool serving_ = false;
  bool more_ = false;    // a batch ended with messages left
  bool hadBus_ = false;  // retries only for a bus that went away
  int64_t retryAtMs_ = 0;
  uint64_t order_ = 0;
  std::map<uint32_t, Inhibition> inhibitions_;  // by cookie
  std::map<std::string, size_t> perCaller_;
};

}  // namespace nv::idle
