// A test's pointer under a wlroots compositor with no input devices: a
// virtual pointer (wlr-virtual-pointer) that sweeps across the whole layout
// and clicks, the way a user's mouse would.
//   nv_pointer_mover [STEPS]
//   nv_pointer_mover at X Y MS   to X, Y (0 to 10000 across the layout),
//                                held there MS milliseconds
// Status 0 once the compositor has taken every event, 1 when it offers no
// virtual pointer.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* iface, uint32_t) {
  if (std::strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {Global, GlobalRemove};

}  // namespace

int main(int argc, char** argv) {
  const bool at = argc == 5 && std::strcmp(argv[1], "at") == 0;
  const int steps = !at && argc > 1 ? std::atoi(argv[1]) : 40;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "nv_pointer_mover: no compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, nullptr);
  wl_display_roundtrip(display);
  if (!manager) {
    std::fprintf(stderr, "nv_pointer_mover: no virtual pointer offered\n");
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager,
                                                                                            nullptr);
  // The seat's new pointer reaches clients only after a round trip.
  wl_display_roundtrip(display);
  const uint32_t extent = 10000;
  if (at) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer, 1, uint32_t(std::atoi(argv[2])),
                                            uint32_t(std::atoi(argv[3])), extent, extent);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    const timespec hold{std::atoi(argv[4]) / 1000, (std::atoi(argv[4]) % 1000) * 1000000L};
    nanosleep(&hold, nullptr);
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
  }
  for (int i = 0; i <= steps; ++i) {
    const uint32_t x = uint32_t(uint64_t(extent) * i / (steps ? steps : 1));
    zwlr_virtual_pointer_v1_motion_absolute(pointer, uint32_t(i) * 16, x, extent / 2, extent,
                                            extent);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_motion(pointer, uint32_t(i) * 16 + 8, wl_fixed_from_int(3),
                                   wl_fixed_from_int(2));
    zwlr_virtual_pointer_v1_frame(pointer);
    if (i % 10 == 5) {
      zwlr_virtual_pointer_v1_button(pointer, uint32_t(i) * 16 + 9, 0x110 /* BTN_LEFT */, 1);
      zwlr_virtual_pointer_v1_frame(pointer);
      zwlr_virtual_pointer_v1_button(pointer, uint32_t(i) * 16 + 10, 0x110, 0);
      zwlr_virtual_pointer_v1_frame(pointer);
    }
    wl_display_roundtrip(display);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwlr_virtual_pointer_manager_v1_destroy(manager);
  wl_registry_destroy(registry);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
