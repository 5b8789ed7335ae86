// A client that asks the compositor not to go idle, as a video player does:
// a small window with an idle inhibitor (zwp_idle_inhibit_manager_v1) on
// its surface, held until the client is ended.
//   nv_idle_inhibitor
// Prints "inhibiting" once its window has a picture; status 1 when the
// compositor offers no idle inhibitor.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Connects to the compositor, collects four globals through the registry, opens one small window
// and ties an idle inhibitor to its surface. The listeners run inside the roundtrip and dispatch
// calls in main, on its one thread, so these plain variables need no locking. The order matters:
// globals first, then a commit without a picture, then the compositor's configure, and then the
// commit that carries the picture.
wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* wm = nullptr;
zwp_idle_inhibit_manager_v1* inhibitManager = nullptr;
bool configured = false;

void Global(void*, wl_registry* registry, uint32_t name, const char* iface, uint32_t) {
  if (std::strcmp(iface, wl_compositor_interface.name) == 0) {
    compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name,
                                                              &wl_compositor_interface, 1));
  } else if (std::strcmp(iface, wl_shm_interface.name) == 0) {
    shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(iface, xdg_wm_base_interface.name) == 0) {
    wm = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  } else if (std::strcmp(iface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
    inhibitManager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// A compositor may treat a client that leaves its pings unanswered as hung.
void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWm = {Ping};

// The configure must be acknowledged before the commit that attaches the first buffer; the flag
// lets main go on to that commit.
void SurfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  configured = true;
}
const xdg_surface_listener kSurface = {SurfaceConfigure};

// The suggested size is ignored: the picture stays 64 by 64.
void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}
// Bound at version 1: the later events never come.
const xdg_toplevel_listener kToplevel = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "nv_idle_inhibitor: no compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  // The compositor announces its globals before it answers this roundtrip, so afterwards a pointer
  // still null means that global was not offered.
  wl_display_roundtrip(display);
  if (!compositor || !shm || !wm || !inhibitManager) {
    std::fprintf(stderr, "nv_idle_inhibitor: no idle inhibitor offered\n");
    return 1;
  }
  xdg_wm_base_add_listener(wm, &kWm, nullptr);
  wl_surface* surface = wl_compositor_create_surface(compositor);
  xdg_surface* xsurface = xdg_wm_base_get_xdg_surface(wm, surface);
  xdg_surface_add_listener(xsurface, &kSurface, nullptr);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(xsurface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, nullptr);
  xdg_toplevel_set_title(toplevel, "inhibitor");
  // xdg-shell wants this first commit without a buffer; it asks for the initial configure, and
  // attaching a picture earlier would be a protocol error.
  wl_surface_commit(surface);
  while (!configured && wl_display_dispatch(display) >= 0) {
  }

  // A grey picture: what sway tiles must have one to be shown.
  const int width = 64, height = 64, stride = width * 4, size = stride * height;
  const int fd = memfd_create("nv-idle-inhibitor", MFD_CLOEXEC);
  // A new memfd is empty; it grows here to 64 * 4 * 64 = 16384 bytes before being mapped.
  if (fd < 0 || ftruncate(fd, size) != 0) return 1;
  // Shared, so that the compositor sees the pixels written here through its own mapping of the fd.
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return 1;
  // All bytes are equal, so each colour channel is 0x80 whatever the byte order.
  std::memset(pixels, 0x80, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride,
                                                WL_SHM_FORMAT_XRGB8888);
  // Made before the picture is committed, so the inhibitor is in place when the window first
  // shows.
  zwp_idle_inhibitor_v1* inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(inhibitManager,
                                                                                  surface);
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, width, height);
  wl_surface_commit(surface);
  // Once this returns the compositor has handled the requests above, so the line printed next does
  // not come too early.
  wl_display_roundtrip(display);
  std::printf("inhibiting\n");
  // Into a pipe or file stdout is fully buffered, and the loop below would keep the line from its
  // reader.
  std::fflush(stdout);
  // Keeps answering pings while the inhibitor is held; it ends when the connection fails.
  while (wl_display_dispatch(display) >= 0) {
  }
  zwp_idle_inhibitor_v1_destroy(inhibitor);
  return 0;
}
