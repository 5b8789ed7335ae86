// A test's pointer under kwin, which offers no virtual pointer: its own
// fake input protocol (org_kde_kwin_fake_input) moves the pointer a little,
// as a user's mouse would.
//   nv_kwin_fake_pointer
// Status 0 once kwin has taken the motions, 1 when it offers no fake input.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* input = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* iface, uint32_t) {
  if (std::strcmp(iface, org_kde_kwin_fake_input_interface.name) == 0) {
    input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "nv_kwin_fake_pointer: no compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!input) {
    std::fprintf(stderr, "nv_kwin_fake_pointer: no fake input offered\n");
    return 1;
  }
  // kwin 5.27 grants every client that asks.
  org_kde_kwin_fake_input_authenticate(input, "nivorelle tests", "moves the test's pointer");
  for (int i = 0; i < 4; ++i) {
    org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_int(i % 2 ? -7 : 7),
                                           wl_fixed_from_int(5));
  }
  const int status = wl_display_roundtrip(display) < 0 ? 1 : 0;
  org_kde_kwin_fake_input_destroy(input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return status;
}
