/*
 * Keeps the shared world in step with what the compositor announces, and opens the connection to
 * it. Global binds the interfaces the renderer uses and attaches listeners to each output and
 * seat. Output events then fill an Output field by field, and the done events mark the surfaces
 * dirty once a batch is complete. GlobalRemove takes outputs and seats down again. ConnectWayland
 * comes before all of this, and WaylandConnectProblem words its failure.
 */
#include "renderer/wayland/wayland_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "renderer/wayland/wayland_window.h"

namespace nv::renderer::wayland {

// Where an output lies in the layout, in logical units: xdg-output's
// word where it is offered (wlroots puts 0,0 in wl_output's), else its
// mode turned by its transform over its scale.
Rect LayoutRect(const Output& o) {
  // A positive size is the sign that xdg-output has reported; until then the wl_output figures
  // have to do.
  if (o.logicalWidth > 0 && o.logicalHeight > 0) {
    return {o.logicalX, o.logicalY, o.logicalWidth, o.logicalHeight};
  }
  int w = o.modeWidth, h = o.modeHeight;
  // Odd transforms are the quarter turns, flipped or not, which exchange the sides. A 3840 x 2160
  // mode with transform 1 and scale 2 covers 1080 x 1920 logical units.
  if (o.transform & 1) std::swap(w, h);
  return {o.x, o.y, w / o.scale, h / o.scale};
}

namespace {

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
  auto* o = static_cast<Output*>(data);
  o->transform = transform;
  o->x = x;
  o->y = y;
}

void XdgOutputPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* o = static_cast<Output*>(data);
  o->logicalX = x;
  o->logicalY = y;
}
void XdgOutputSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* o = static_cast<Output*>(data);
  o->logicalWidth = width;
  o->logicalHeight = height;
}
// Only raises the flag; position and size arrived in the events before this one.
void XdgOutputDone(void*, zxdg_output_v1*) { world.surfacesDirty = true; }
// Empty, but required: libwayland aborts when an event arrives whose listener entry is null.
void XdgOutputName(void*, zxdg_output_v1*, const char*) {}
void XdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {XdgOutputPosition, XdgOutputSize,
                                                   XdgOutputDone, XdgOutputName,
                                                   XdgOutputDescription};

void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* o = static_cast<Output*>(data);
  // An output may list modes it is not using, and those must not overwrite the current size.
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    o->modeWidth = width;
    o->modeHeight = height;
  }
}

void OutputDone(void* data, wl_output*) {
  auto* o = static_cast<Output*>(data);
  o->done = true;
  world.surfacesDirty = true;
  // A scale changed during the run is followed.
  if (o->surface && o->surface->configured) FitBuffer(*o->surface);
}

void OutputScale(void* data, wl_output*, int32_t scale) {
  // Kept at 1 or more because LayoutRect divides by it.
  static_cast<Output*>(data)->scale = std::max(1, scale);
}
void OutputName(void*, wl_output*, const char*) {}
void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

template <typename T>
T* Bind(uint32_t name, const wl_interface* iface, uint32_t offered, uint32_t wanted) {
  // Asking for more than the compositor offers is a protocol error, and asking for more than
  // wanted could bring events the listeners have no entry for. An offer of 6 with 4 wanted binds
  // 4; an offer of 3 binds 3.
  return static_cast<T*>(wl_registry_bind(world.registry, name, iface, std::min(offered, wanted)));
}

void Global(void*, wl_registry*, uint32_t name, const char* iface, uint32_t version) {
  if (std::strcmp(iface, wl_compositor_interface.name) == 0) {
    world.compositor = Bind<wl_compositor>(name, &wl_compositor_interface, version, 4);
  } else if (std::strcmp(iface, zwlr_layer_shell_v1_interface.name) == 0) {
    world.layerShell = Bind<zwlr_layer_shell_v1>(name, &zwlr_layer_shell_v1_interface, version, 4);
  } else if (std::strcmp(iface, wp_viewporter_interface.name) == 0) {
    world.viewporter = Bind<wp_viewporter>(name, &wp_viewporter_interface, version, 1);
  } else if (std::strcmp(iface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    world.fractionalScales = Bind<wp_fractional_scale_manager_v1>(
        name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (std::strcmp(iface, zxdg_output_manager_v1_interface.name) == 0) {
    world.xdgOutputs =
        Bind<zxdg_output_manager_v1>(name, &zxdg_output_manager_v1_interface, version, 2);
    // Globals come in no fixed order. Outputs announced before the manager get their xdg-output
    // here, later ones in the wl_output branch, and the check on xdgOutput prevents a second one.
    for (auto& o : world.outputs) {
      if (!o->xdgOutput) {
        o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(world.xdgOutputs, o->output);
        zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutputListener, o.get());
      }
    }
  } else if (std::strcmp(iface, wl_shm_interface.name) == 0) {
    world.shm = Bind<wl_shm>(name, &wl_shm_interface, version, 1);
  } else if (std::strcmp(iface, xdg_wm_base_interface.name) == 0) {
    world.wmBase = Bind<xdg_wm_base>(name, &xdg_wm_base_interface, version, 1);
    xdg_wm_base_add_listener(world.wmBase, &kWmBaseListener, nullptr);
  } else if (std::strcmp(iface, wl_output_interface.name) == 0) {
    // Allocated on its own, so the address handed to the listeners stays valid when world.outputs
    // grows or moves its elements.
    auto o = std::make_unique<Output>();
    // The registry's number is the only thing GlobalRemove is told, so it has to be kept for
    // finding this entry again.
    o->global = name;
    o->output = Bind<wl_output>(name, &wl_output_interface, version, 4);
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    if (world.xdgOutputs) {
      o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(world.xdgOutputs, o->output);
      zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutputListener, o.get());
    }
    world.outputs.push_back(std::move(o));
  } else if (std::strcmp(iface, wl_seat_interface.name) == 0) {
    auto s = std::make_unique<Seat>();
    s->global = name;
    s->seat = Bind<wl_seat>(name, &wl_seat_interface, version, 5);
    // Attached before returning to the dispatcher, since events for an object without a listener
    // are dropped.
    wl_seat_add_listener(s->seat, &kSeatListener, s.get());
    world.seats.push_back(std::move(s));
  }
}

// Looks through outputs, then seats; a number found in neither, such as that of an interface never
// bound, changes nothing. Both loops return right after erase, which invalidates the iterator.
void GlobalRemove(void*, wl_registry*, uint32_t name) {
  for (auto it = world.outputs.begin(); it != world.outputs.end(); ++it) {
    if ((*it)->global != name) continue;
    // The surface and the xdg-output belong to this output, so they go before it.
    DestroySurface((*it)->surface);
    if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
    // The release request exists only from a certain interface version on; an older binding can
    // only drop the local object.
    if (wl_output_get_version((*it)->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release((*it)->output);
    } else {
      wl_output_destroy((*it)->output);
    }
    world.outputs.erase(it);
    world.surfacesDirty = true;  // another may be the first now
    return;
  }
  for (auto it = world.seats.begin(); it != world.seats.end(); ++it) {
    if ((*it)->global != name) continue;
    Seat& s = **it;
    // A seat may lack a keyboard, a pointer or a keymap, hence the checks. Its devices go before
    // the seat itself.
    if (s.keyboard) wl_keyboard_destroy(s.keyboard);
    if (s.pointer) wl_pointer_destroy(s.pointer);
    if (s.state) xkb_state_unref(s.state);
    if (s.keymap) xkb_keymap_unref(s.keymap);
    wl_seat_destroy(s.seat);
    world.seats.erase(it);
    return;
  }
}

}  // namespace

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace nv::renderer::wayland

namespace nv::renderer {

std::string WaylandDisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset, so the name is never empty, which WaylandConnectProblem
  // relies on when it looks at the first character.
  return name && *name ? name : "wayland-0";
}

namespace {

// libwayland's own complaints, in our one-line form; while connecting,
// none (the caller's line says what failed).
bool quietWaylandLog = false;

void WaylandLog(const char* format, va_list args) {
  if (quietWaylandLog) return;
  std::fputs("Nivorelle.dll: wayland: ", stderr);
  // No newline is added, as libwayland's messages bring their own.
  std::vfprintf(stderr, format, args);
}

}  // namespace

wl_display* ConnectWayland() {
  // Installed before connecting so that libwayland's default handler prints nothing of its own. It
  // stays in place afterwards, and with the quiet flag down again later complaints are shown.
  wl_log_set_handler_client(WaylandLog);
  quietWaylandLog = true;
  wl_display* display = wl_display_connect(nullptr);
  quietWaylandLog = false;
  return display;
}

std::string WaylandConnectProblem() {
  const std::string name = WaylandDisplayName();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string line = "cannot connect to the Wayland compositor \"" + name + "\"";
  // A name starting with a slash is a full socket path and needs no runtime folder, so the hint
  // would mislead there.
  if (name[0] != '/' && (!runtime || !*runtime)) line += " (XDG_RUNTIME_DIR is not set)";
  return line;
}

}  // namespace nv::renderer
