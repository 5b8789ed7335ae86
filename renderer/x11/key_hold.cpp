#include "renderer/x11/key_hold.h"

#include <ctime>

#include "platform/monotonic_clock.h"

namespace nv::renderer {

namespace {

bool AnyKeyDown(Display* dpy) {
  char keys[32];
  XQueryKeymap(dpy, keys);
  for (char k : keys) {
    if (k) return true;
  }
  return false;
}

}  // namespace

void WaitKeysUpX(Display* dpy) {
  const int64_t until = MonotonicNs() + kKeyHoldNs;
  while (MonotonicNs() < until && AnyKeyDown(dpy)) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
    }
    const timespec ts{0, 5'000'000};
    nanosleep(&ts, nullptr);
  }
}

void HoldKeyboardX(Display* dpy, Window window) {
  // On the root, which stays viewable: a grab on our window would end
  // with its unmapping. Another client's grab leaves us nothing to hold.
  XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  XUnmapWindow(dpy, window);
  XSync(dpy, False);
  AnnounceRunOver();
  WaitKeysUpX(dpy);
}

}  // namespace nv::renderer
