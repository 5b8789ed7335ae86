// The X server's idle time: the time since the last input on any device,
// whichever window has the focus or the grab. Through the SYNC
// extension's IDLETIME counter where the server has it, with alarms, so
// the watcher sleeps until the mark or the next input; else through
// MIT-SCREEN-SAVER, read when the mark could have come and every 150 ms
// while it waits for input.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>
#include <time.h>
#include <unistd.h>
// Xlib's None would hide IdleEvent::None.
#undef None

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/idle/idle_source.h"

namespace nv::idle {

namespace {

constexpr int kActivePollMs = 150;
constexpr XID kNoXid = 0;

// The server gone is the session's end: the run, a child that ends with
// the watcher, goes with it.
int OnDisplayLost(Display*) { _exit(0); }

int64_t ToInt(const XSyncValue& v) {
  return (int64_t(XSyncValueHigh32(v)) << 32) | int64_t(XSyncValueLow32(v));
}

XSyncValue FromInt(int64_t n) {
  XSyncValue v;
  XSyncIntsToValue(&v, unsigned(n & 0xffffffff), int(n >> 32));
  return v;
}

// IDLETIME, or none when the server lacks SYNC or the counter.
XSyncCounter IdleCounter(Display* display, int* eventBase) {
  int error = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(display, eventBase, &error) || !XSyncInitialize(display, &major, &minor))
    return kNoXid;
  int n = 0;
  XSyncSystemCounter* counters = XSyncListSystemCounters(display, &n);
  XSyncCounter found = kNoXid;
  for (int i = 0; i < n; ++i)
    if (std::strcmp(counters[i].name, "IDLETIME") == 0) found = counters[i].counter;
  if (counters) XSyncFreeSystemCounterList(counters);
  return found;
}

class X11Idle : public IdleSource {
 public:
  X11Idle(Display* display, XSyncCounter counter, int syncEvent)
      : display_(display), info_(XScreenSaverAllocInfo()), counter_(counter), syncEvent_(syncEvent) {}
  ~X11Idle() override {
    DropAlarm(&alarm_);
    DropAlarm(&inputAlarm_);
    if (info_) XFree(info_);
    XCloseDisplay(display_);
  }

  std::string Name() const override {
    return counter_ != kNoXid ? "the X server's IDLETIME (SYNC)" : "MIT-SCREEN-SAVER";
  }

  std::vector<int> Fds() const override { return {ConnectionNumber(display_)}; }

  int TimeoutMs() const override {
    int ms = -1;
    if (counter_ != kNoXid) {
      // Alarms wake the watcher; queued events must not wait in Xlib.
      if (XEventsQueued(display_, QueuedAlready)) ms = 0;
    } else if (active_) {
      ms = kActivePollMs;
    } else if (!fired_) {
      // A little past the moment, so the next look finds it reached.
      const int64_t left = markMs_ - (idleMs_ + (NowMs() - readAtMs_));
      ms = int(std::max<int64_t>(0, left) + 5);
    }
    return ms;
  }

  // From now on: the server's idle time may be past ms already (a run that
  // ended without input), so the mark is ms beyond it, and ms itself once
  // input has come.
  void WatchIdle(int64_t ms) override {
    Suspend(false);
    active_ = false;
    fired_ = false;
    periodMs_ = ms;
    Read();
    markMs_ = idleMs_ + ms;
    if (counter_ == kNoXid) return;
    SetAlarm(&alarm_, XSyncPositiveComparison, markMs_);
    if (idleMs_ > 0) SetAlarm(&inputAlarm_, XSyncNegativeComparison, idleMs_ - 1);
  }

  // The user is away and a run shows (or something asked not to blank):
  // the server's own blanking and power saving, due meanwhile, would hide
  // it. Suspending them leaves the idle time alone.
  void WatchActive() override {
    Suspend(true);
    active_ = true;
    Read();
    // Any input sets the counter back to 0, below what it reads now.
    if (counter_ == kNoXid) return;
    activeBelow_ = std::max<int64_t>(idleMs_ - 1, 0);
    SetAlarm(&alarm_, XSyncNegativeComparison, activeBelow_);
    DropAlarm(&inputAlarm_);
  }

  IdleEvent Dispatch() override { return counter_ != kNoXid ? DispatchAlarms() : DispatchPolled(); }

  // Asked by xdg-screensaver, which in a plain X11 session turns the
  // server's own saver off (xset s off) for as long as the window it was
  // given lives. (A player's XResetScreenSaver is input here already.)
  bool Inhibited() override { return SaverOff(); }
  std::string HeldBy() const override {
    return std::string("the X server ") + DisplayString(display_) +
           ": its saver is off (xset s off)";
  }
  std::string StartNote() const override {
    return SaverOff() ? std::string(
                            "the X server's saver is off (xset s off): no run starts until "
                            "it is on again (xset s on)")
                      : "";
  }
  bool SaverOff() const {
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    return timeout == 0;
  }

 private:
  IdleEvent DispatchAlarms() {
    IdleEvent result = IdleEvent::None;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != syncEvent_ + XSyncAlarmNotify) continue;
      const auto& notify = reinterpret_cast<const XSyncAlarmNotifyEvent&>(event);
      // Only the alarm set last, and only once its test holds: one
      // replaced meanwhile may still report.
      const int64_t value = ToInt(notify.counter_value);
      if (notify.alarm == inputAlarm_ && inputAlarm_ != kNoXid && !active_) {
        // Input before the mark: from here the whole idle time again.
        DropAlarm(&inputAlarm_);
        markMs_ = periodMs_;
        SetAlarm(&alarm_, XSyncPositiveComparison, markMs_);
        continue;
      }
      if (notify.alarm != alarm_) continue;
      if (active_ && value <= activeBelow_) {
        active_ = false;
        result = IdleEvent::Active;
      } else if (!active_ && !fired_ && value >= markMs_) {
        fired_ = true;
        result = IdleEvent::Idle;
      }
    }
    return result;
  }

  IdleEvent DispatchPolled() {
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
    } else {
      if (idleMs_ < before) markMs_ = periodMs_;  // input before the mark
      if (!fired_ && idleMs_ >= markMs_) {
        fired_ = true;
        return IdleEvent::Idle;
      }
    }
    return IdleEvent::None;
  }

  void DropAlarm(XSyncAlarm* alarm) {
    if (*alarm == kNoXid) return;
    XSyncDestroyAlarm(display_, *alarm);
    *alarm = kNoXid;
  }

  void SetAlarm(XSyncAlarm* alarm, XSyncTestType test, int64_t value) {
    XSyncAlarmAttributes a{};
    a.trigger.counter = counter_;
    a.trigger.value_type = XSyncAbsolute;
    a.trigger.wait_value = FromInt(value);
    a.trigger.test_type = test;
    a.delta = FromInt(0);  // once: no re-arming
    a.events = True;
    const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType |
                               XSyncCADelta | XSyncCAEvents;
    DropAlarm(alarm);
    *alarm = XSyncCreateAlarm(display_, mask, &a);
    XFlush(display_);
  }

  void Suspend(bool on) {
    if (suspended_ == on) return;
    XScreenSaverSuspend(display_, on ? True : False);
    XFlush(display_);
    suspended_ = on;
  }

  void Read() {
    if (counter_ != kNoXid) {
      XSyncValue v;
      if (XSyncQueryCounter(display_, counter_, &v)) idleMs_ = ToInt(v);
    } else {
      XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info_);
      idleMs_ = int64_t(info_->idle);
    }
    readAtMs_ = NowMs();
  }

  Display* display_;
  XScreenSaverInfo* info_;
  XSyncCounter counter_;
  int syncEvent_;
  XSyncAlarm alarm_ = kNoXid, inputAlarm_ = kNoXid;
  bool active_ = false, fired_ = false, suspended_ = false;
  int64_t periodMs_ = 0, markMs_ = 0, idleMs_ = 0, readAtMs_ = 0, activeBelow_ = 0;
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
  // NIVORELLE_IDLE_X11=poll keeps to MIT-SCREEN-SAVER, for a server whose
  // IDLETIME misbehaves.
  int syncEvent = 0;
  const char* force = std::getenv("NIVORELLE_IDLE_X11");
  const bool poll = force && std::strcmp(force, "poll") == 0;
  const XSyncCounter counter = poll ? kNoXid : IdleCounter(display, &syncEvent);
  return std::make_unique<X11Idle>(display, counter, syncEvent);
}

}  // namespace nv::idle
