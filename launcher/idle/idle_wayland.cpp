// The idle time of a Wayland compositor, on a connection of our own:
// ext_idle_notifier_v1 where offered, else the older org_kde_kwin_idle (KDE
// 5, sway 1.7). Both tell "idle" once a notification's timeout passes
// without input on the seat and "resumed" at the next input after that; the
// compositor holds them back while a client's idle inhibitor is in force,
// so Inhibited() keeps its default.
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "launcher/idle/idle_source.h"

namespace nv::idle {

namespace {

// A notification made only to hear the next input: it must first see the
// seat idle, which a user who is not touching anything gives at once.
constexpr uint32_t kActiveProbeMs = 20;

class WaylandIdle final : public IdleSource {
 public:
  ~WaylandIdle() override {
    DropNotification();
    if (ext_) ext_idle_notifier_v1_destroy(ext_);
    // org_kde_kwin_idle has no destructor request: the proxy alone goes.
    if (kde_) org_kde_kwin_idle_destroy(kde_);
    if (seat_) {
      if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) {
        wl_seat_release(seat_);
      } else {
        wl_seat_destroy(seat_);
      }
    }
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
      wl_display_flush(display_);
      wl_display_disconnect(display_);
    }
  }

  bool Open(std::string* why) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
      // wl_display_connect would try "wayland-0" by itself.
      *why = "no Wayland compositor (WAYLAND_DISPLAY is not set)";
      return false;
    }
    display_ = wl_display_connect(nullptr);
    if (!display_) {
      *why = std::string("no Wayland compositor answers on ") + name;
      return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    if (wl_display_roundtrip(display_) < 0) {
      *why = "the Wayland compositor closed the connection";
      return false;
    }
    if (!ext_ && !kde_) {
      *why = "the Wayland compositor offers neither ext_idle_notifier_v1 nor org_kde_kwin_idle";
      return false;
    }
    if (!seat_) {
      *why = "the Wayland compositor offers no seat";
      return false;
    }
    return true;
  }

  std::string Name() const override { return ext_ ? "ext_idle_notifier_v1" : "org_kde_kwin_idle"; }

  std::vector<int> Fds() const override { return {wl_display_get_fd(display_)}; }

  // An event already read off the socket would not wake a poll.
  int TimeoutMs() const override { return Ready() ? 0 : -1; }

  void WatchIdle(int64_t ms) override {
    want_ = Want::Idle;
    fired_ = false;
    const int64_t clamped = ms < 1 ? 1 : ms > int64_t(UINT32_MAX) ? int64_t(UINT32_MAX) : ms;
    MakeNotification(uint32_t(clamped));
  }

  void WatchActive() override {
    want_ = Want::Active;
    fired_ = false;
    // An idled notification tells the next input; any other hears it only
    // after seeing the seat idle, so a short one is made for that.
    if (!idled_) MakeNotification(kActiveProbeMs);
  }

  IdleEvent Dispatch() override {
    if (!lost_) Pump();
    if (lost_) return IdleEvent::Lost;
    if (!fired_) return IdleEvent::None;
    fired_ = false;
    const Want was = want_;
    want_ = Want::Nothing;
    return was == Want::Idle ? IdleEvent::Idle : IdleEvent::Active;
  }

 private:
  enum class Want { Nothing, Idle, Active };

  bool Ready() const { return lost_ || fired_; }

  // Reads what the socket holds without blocking and runs its events.
  void Pump() {
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) {
        lost_ = true;
        return;
      }
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      lost_ = true;
      return;
    }
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      // A hung-up socket fails here.
      if (wl_display_read_events(display_) < 0) {
        lost_ = true;
        return;
      }
    } else {
      wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_) != 0) {
      lost_ = true;
    }
  }

  void DropNotification() {
    if (extNote_) ext_idle_notification_v1_destroy(extNote_);
    if (kdeNote_) org_kde_kwin_idle_timeout_release(kdeNote_);
    extNote_ = nullptr;
    kdeNote_ = nullptr;
    idled_ = false;
  }

  void MakeNotification(uint32_t ms) {
    DropNotification();
    if (lost_) return;
    if (ext_) {
      extNote_ = ext_idle_notifier_v1_get_idle_notification(ext_, ms, seat_);
      ext_idle_notification_v1_add_listener(extNote_, &kExtNote, this);
    } else {
      kdeNote_ = org_kde_kwin_idle_get_idle_timeout(kde_, seat_, ms);
      org_kde_kwin_idle_timeout_add_listener(kdeNote_, &kKdeNote, this);
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost_ = true;
  }

  void OnIdled() {
    idled_ = true;
    if (want_ == Want::Idle) fired_ = true;
  }
  void OnResumed() {
    idled_ = false;
    if (want_ == Want::Active) fired_ = true;
  }

  static void Global(void* data, wl_registry* registry, uint32_t name, const char* iface,
                     uint32_t version) {
    auto* self = static_cast<WaylandIdle*>(data);
    if (std::strcmp(iface, ext_idle_notifier_v1_interface.name) == 0 && !self->ext_) {
      self->ext_ = static_cast<ext_idle_notifier_v1*>(
          wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (std::strcmp(iface, org_kde_kwin_idle_interface.name) == 0 && !self->kde_) {
      self->kde_ = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name,
                                                                    &org_kde_kwin_idle_interface, 1));
    } else if (std::strcmp(iface, wl_seat_interface.name) == 0 && !self->seat_) {
      // Version 5 for the release request; the seat's events are not wanted.
      const uint32_t v = version < WL_SEAT_RELEASE_SINCE_VERSION ? version
                                                                 : WL_SEAT_RELEASE_SINCE_VERSION;
      self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, v));
    }
  }
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistry = {Global, GlobalRemove};

  static void ExtIdled(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdle*>(data)->OnIdled();
  }
  static void ExtResumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdle*>(data)->OnResumed();
  }
  static constexpr ext_idle_notification_v1_listener kExtNote = {ExtIdled, ExtResumed};

  static void KdeIdle(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdle*>(data)->OnIdled();
  }
  static void KdeResumed(void* data, org_kde_kwin_idle_timeout*) {
    static_cast<WaylandIdle*>(data)->OnResumed();
  }
  static constexpr org_kde_kwin_idle_timeout_listener kKdeNote = {KdeIdle, KdeResumed};

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* ext_ = nullptr;
  org_kde_kwin_idle* kde_ = nullptr;
  ext_idle_notification_v1* extNote_ = nullptr;
  org_kde_kwin_idle_timeout* kdeNote_ = nullptr;
  Want want_ = Want::Nothing;
  bool idled_ = false;  // the notification's state as the compositor last told it
  bool fired_ = false;  // what want_ waits for has come
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<IdleSource> OpenWaylandIdle(std::string* why) {
  auto source = std::make_unique<WaylandIdle>();
  std::string reason;
  if (!source->Open(&reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  return source;
}

}  // namespace nv::idle
