#include "renderer/wayland/wayland_state.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "renderer/wayland/wayland_window.h"

namespace nv::renderer::wayland {

namespace {

// The main loop never sleeps longer than this, whatever the compositor
// does: a key or a signal is seen within it.
constexpr int kMaxWaitMs = 100;

volatile std::sig_atomic_t stopRequested = 0;
int wakePipe[2] = {-1, -1};

void OnStopSignal(int) {
  stopRequested = 1;
  const int saved = errno;
  const char c = 1;
  if (wakePipe[1] >= 0) (void)!write(wakePipe[1], &c, 1);
  errno = saved;
}

void CatchSignals() {
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace

// The run is over: status 0, at once. Nothing to give back that the
// compositor does not take back with the connection (the cursor is its
// own business there), and a compositor that is gone must not stall us.
[[noreturn]] void End() {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

World world;

namespace {

// Reads what the compositor sent, waiting up to timeoutMs for it or a
// signal. The connection lost ends the run.
void Dispatch(int timeoutMs) {
  wl_display* d = world.display;
  while (wl_display_prepare_read(d) != 0) {
    if (wl_display_dispatch_pending(d) < 0) End();
  }
  if (wl_display_flush(d) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(d);
    End();
  }
  pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  const int n = poll(fds, wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    if (wl_display_read_events(d) < 0) End();
  } else {
    wl_display_cancel_read(d);
  }
  if (wl_display_dispatch_pending(d) < 0) End();
}

}  // namespace

}  // namespace nv::renderer::wayland

namespace nv::renderer {

using namespace wayland;

int RunWayland(Scene& scene, wl_display* display) {
  CatchSignals();
  world.scene = &scene;
  world.display = display;
  world.registry = wl_display_get_registry(display);
  wl_registry_add_listener(world.registry, &kRegistryListener, nullptr);
  // The globals, then what they say of themselves (outputs, seats).
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
    std::fprintf(stderr, "Nivorelle.dll: the Wayland compositor \"%s\" went away\n",
                 WaylandDisplayName().c_str());
    return 1;
  }
  if (!world.compositor) return Fail("the Wayland compositor offers no wl_compositor"), 1;
  if (!world.layerShell && !world.wmBase) {
    return Fail("the Wayland compositor offers neither the layer shell nor xdg-shell"), 1;
  }
  world.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!world.xkb) return Fail("xkbcommon cannot start"), 1;
  if (!SetUpEgl(display)) return 1;

  for (;;) {
    if (stopRequested) End();
    if (world.quit && !world.holding) BeginHold();
    if (world.holding) {
      const int64_t left = world.holdUntilNs - MonotonicNs();
      if (!KeysDown() || left <= 0) End();
      Dispatch(int(std::clamp<int64_t>(left / 1'000'000 + 1, 1, kMaxWaitMs)));
      continue;
    }
    if (world.surfacesDirty) UpdateSurfaces();
    for (Surface* s : [] {
           std::vector<Surface*> v;
           for (auto& o : world.outputs) {
             if (o->surface && o->surface->configured && !o->surface->eglWindow &&
                 !o->surface->covered) {
               v.push_back(o->surface.get());
             }
           }
           return v;
         }()) {
      MakeEglSurface(*s);
      if (!world.sceneReady && s->eglSurface != EGL_NO_SURFACE) SetUpScene(*s);
    }
    if (world.surfacesDirty) UpdateSurfaces();

    int timeoutMs = kMaxWaitMs;
    if (world.sceneReady) {
      SwapDrawn();
      const int64_t now = MonotonicNs();
      int64_t wakeNs = INT64_MAX;
      std::vector<Surface*> ready = ReadySurfaces(now, &wakeNs);
      if (!ready.empty() && now >= world.nextStartNs) {
        DrawFrame(ready);
        SwapDrawn();
        timeoutMs = 0;
      } else {
        if (!ready.empty()) wakeNs = std::min(wakeNs, world.nextStartNs);
        if (wakeNs != INT64_MAX) {
          const int64_t ms = (wakeNs - now + 999'999) / 1'000'000;
          timeoutMs = int(std::clamp<int64_t>(ms, 0, kMaxWaitMs));
        }
      }
    }
    // After the scene's frames: the first swap of a run is a scene's.
    if (world.sceneReady) ShowBlack();
    Dispatch(timeoutMs);
  }
}

}  // namespace nv::renderer
