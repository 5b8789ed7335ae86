#include "renderer/x11/key_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "renderer/scene/pacing.h"

namespace nv::renderer {

void AnnounceRunOver() {
  std::fflush(stdout);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, 1);
    close(null);
  } else {
    close(1);
  }
}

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
