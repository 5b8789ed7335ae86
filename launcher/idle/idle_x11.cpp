// The X server's idle time through MIT-SCREEN-SAVER: the time since the
// last input on any device, whichever window has the focus or the grab.
// While waiting it sleeps until that time could reach the mark; during a
// run it looks often enough to end the run promptly.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <time.h>
#include <unistd.h>
// Xlib's None would hide IdleEvent::None.
#undef None

#include <algorithm>
#include <cstdio>

#include "launcher/idle/idle_source.h"
#include "launcher/idle/screensaver_service.h"

namespace nv::idle {

namespace {

constexpr int kActivePollMs = 150;

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The server gone is the session's end: the run, a child that ends with
// the watcher, goes with it.
int OnDisplayLost(Display*) { _exit(0); }

class X11Idle : public IdleSource {
 public:
  X11Idle(Display* display) : display_(display), info_(XScreenSaverAllocInfo()) {
    std::string why;
    service_ = std::make_unique<ScreenSaverService>(&why);
    if (!service_->Serving())
      std::fprintf(stderr, "Nivorelle.scr: inhibitions not taken over the bus: %s\n", why.c_str());
  }
  ~X11Idle() override {
    service_.reset();
    if (info_) XFree(info_);
    XCloseDisplay(display_);
  }

  std::string Name() const override { return "MIT-SCREEN-SAVER"; }

  std::vector<int> Fds() const override {
    std::vector<int> fds{ConnectionNumber(display_)};
    if (service_->Serving()) fds.push_back(service_->Fd());
    return fds;
  }

  int TimeoutMs() const override {
    int ms;
    if (active_) {
      ms = kActivePollMs;
    } else if (fired_) {
      ms = -1;
    } else {
      // A little past the moment, so the next look finds it reached.
      const int64_t left = markMs_ - (idleMs_ + (NowMs() - readAtMs_));
      ms = int(std::max<int64_t>(0, left) + 5);
    }
    const int bus = service_->TimeoutMs();
    if (bus >= 0 && (ms < 0 || bus < ms)) ms = bus;
    return ms;
  }

  void WatchIdle(int64_t ms) override {
    Suspend(false);
    active_ = false;
    fired_ = false;
    markMs_ = ms;
    Read();
  }

  // The user is away and a run shows (or something asked not to blank):
  // the server's own blanking and power saving, due meanwhile, would hide
  // it. Suspending them leaves the idle time alone.
  void WatchActive() override {
    Suspend(true);
    active_ = true;
    Read();
  }

  IdleEvent Dispatch() override {
    service_->Process();
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
    }
    const int64_t before = idleMs_;
    Read();
    if (active_) {
      // The idle time only falls back when input came.
      if (idleMs_ < before) {
        active_ = false;
        return IdleEvent::Active;
      }
    } else if (!fired_ && idleMs_ >= markMs_) {
      fired_ = true;
      return IdleEvent::Idle;
    }
    return IdleEvent::None;
  }

  // Asked by players through the bus, or by xdg-screensaver, which in a
  // plain X11 session turns the server's own saver off (xset s off) for as
  // long as the window it was given lives.
  bool Inhibited() override {
    if (service_->Inhibited()) return true;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    return timeout == 0;
  }

 private:
  void Suspend(bool on) {
    if (suspended_ == on) return;
    XScreenSaverSuspend(display_, on ? True : False);
    XFlush(display_);
    suspended_ = on;
  }

  void Read() {
    XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_);
    idleMs_ = int64_t(info_->idle);
    readAtMs_ = NowMs();
  }

  Display* display_;
  XScreenSaverInfo* info_;
  std::unique_ptr<ScreenSaverService> service_;
  bool active_ = false, fired_ = false, suspended_ = false;
  int64_t markMs_ = 0, idleMs_ = 0, readAtMs_ = 0;
};

}  // namespace

std::unique_ptr<IdleSource> OpenX11Idle(std::string* why) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    if (why) *why = "no X display";
    return nullptr;
  }
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(display, &event, &error)) {
    XCloseDisplay(display);
    if (why) *why = "the X server lacks the extension";
    return nullptr;
  }
  XSetIOErrorHandler(OnDisplayLost);
  return std::make_unique<X11Idle>(display);
}

}  // namespace nv::idle
