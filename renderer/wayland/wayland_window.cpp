#include "renderer/wayland/wayland_window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdarg>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "renderer/x11/key_hold.h"
#include "renderer/scene/monitors.h"
#include "renderer/scene/pacing.h"
#include "renderer/gl/renderer.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
// The generated header names a parameter "namespace".
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace nv::renderer {

namespace {

// The main loop never sleeps longer than this, whatever the compositor
// does: a key or a signal is seen within it.
constexpr int kMaxWaitMs = 100;
// An output whose frame callback has not come for this long (powered off,
// idle, hidden) no longer holds back the frames of the others.
constexpr int64_t kStaleFrameNs = 250'000'000;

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

// The run is over: status 0, at once. Nothing to give back that the
// compositor does not take back with the connection (the cursor is its
// own business there), and a compositor that is gone must not stall us.
[[noreturn]] void End() {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

struct Output;

// One output's surface and what EGL draws into.
struct Surface {
  Output* output = nullptr;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_egl_window* eglWindow = nullptr;
  EGLSurface eglSurface = EGL_NO_SURFACE;
  // A buffer of the output's own pixels: at a fractional scale through
  // the viewport, else at the output's integer scale.
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  uint32_t fractionalScale = 0;             // in 120ths; 0 until told
  int width = 0, height = 0;                // as configured (logical)
  int bufferWidth = 0, bufferHeight = 0;    // what is drawn: pixels
  int bufferScale = 0;                      // as set on the surface
  bool viewportSet = false;
  int pendingWidth = 0, pendingHeight = 0;  // the toplevel's, until acked
  bool configured = false;
  bool closed = false;           // the compositor will show it no more
  bool blank = false;            // AllMonitors=0 and not the first output: black
  // Configured larger than its output (cage's extend mode: every output's
  // toplevel over the whole layout): one of them shows a scene in each
  // output's part (views, in buffer pixels), the others are not shown.
  std::vector<Viewport> views;
  bool covered = false;
  bool blackShown = false;       // a blank surface's one black frame went out
  bool drawn = false;            // a frame in the back buffer, not yet swapped
  wl_callback* frame = nullptr;  // the frame callback not yet done
  int64_t frameAskedNs = 0;
};

struct Output {
  uint32_t global = 0;
  wl_output* output = nullptr;
  int modeWidth = 0, modeHeight = 0;  // pixels, before the transform
  int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  int scale = 1;
  int x = 0, y = 0;  // in the layout: wl_output's, else xdg-output's
  zxdg_output_v1* xdgOutput = nullptr;
  int logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
  bool done = false;     // its first description is whole
  bool refused = false;  // its surface was closed: not made again
  std::unique_ptr<Surface> surface;
};

struct Seat {
  uint32_t global = 0;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  std::vector<uint32_t> down;  // keys held while we have the focus
};

struct World {
  Scene* scene = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_shm* shm = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractionalScales = nullptr;
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  std::vector<std::unique_ptr<Output>> outputs;  // in the order announced
  std::vector<std::unique_ptr<Seat>> seats;
  xkb_context* xkb = nullptr;

  EGLDisplay egl = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface current = EGL_NO_SURFACE;
  int viewWidth = -1, viewHeight = -1;  // what the viewport and projection are set for

  bool sceneReady = false;
  bool quit = false;
  // The run is over and its picture gone; the keyboard stays ours until
  // no key is down (or holdUntilNs).
  bool holding = false;
  int64_t holdUntilNs = 0;
  bool surfacesDirty = false;
  int64_t nextStartNs = 0;
  FramePacer pacer{0};
  bool unpaced = false;
};
World world;

// --- outputs -----------------------------------------------------------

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
void XdgOutputDone(void*, zxdg_output_v1*) { world.surfacesDirty = true; }
void XdgOutputName(void*, zxdg_output_v1*, const char*) {}
void XdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {XdgOutputPosition, XdgOutputSize,
                                                   XdgOutputDone, XdgOutputName,
                                                   XdgOutputDescription};

// Where an output lies in the layout, in logical units: xdg-output's
// word where it is offered (wlroots puts 0,0 in wl_output's), else its
// mode turned by its transform over its scale.
Rect LayoutRect(const Output& o) {
  if (o.logicalWidth > 0 && o.logicalHeight > 0) {
    return {o.logicalX, o.logicalY, o.logicalWidth, o.logicalHeight};
  }
  int w = o.modeWidth, h = o.modeHeight;
  if (o.transform & 1) std::swap(w, h);
  return {o.x, o.y, w / o.scale, h / o.scale};
}

void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* o = static_cast<Output*>(data);
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    o->modeWidth = width;
    o->modeHeight = height;
  }
}

void FitBuffer(Surface& s);

void OutputDone(void* data, wl_output*) {
  auto* o = static_cast<Output*>(data);
  o->done = true;
  world.surfacesDirty = true;
  // A scale changed during the run is followed.
  if (o->surface && o->surface->configured) FitBuffer(*o->surface);
}

void OutputScale(void* data, wl_output*, int32_t scale) {
  static_cast<Output*>(data)->scale = std::max(1, scale);
}
void OutputName(void*, wl_output*, const char*) {}
void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

// --- the two shells ------------------------------------------------------

// The buffer's pixels for the configured (logical) size, and the surface
// told how they map: a fractional scale through the viewport where the
// compositor says one, else the output's integer scale. Applied with the
// next frame's buffer.
void FitBuffer(Surface& s) {
  int bw, bh, scale = 1;
  const bool fractional = s.viewport && s.fractionalScale > 0;
  if (fractional) {
    bw = std::max(1, int((int64_t(s.width) * s.fractionalScale + 60) / 120));
    bh = std::max(1, int((int64_t(s.height) * s.fractionalScale + 60) / 120));
  } else {
    scale = s.output ? s.output->scale : 1;
    bw = s.width * scale;
    bh = s.height * scale;
  }
  if (fractional) {
    wp_viewport_set_destination(s.viewport, s.width, s.height);
    s.viewportSet = true;
  } else if (s.viewportSet) {
    wp_viewport_set_destination(s.viewport, -1, -1);
    s.viewportSet = false;
  }
  if (scale != s.bufferScale) {
    wl_surface_set_buffer_scale(s.surface, scale);
    s.bufferScale = scale;
  }
  if (bw == s.bufferWidth && bh == s.bufferHeight) return;
  s.bufferWidth = bw;
  s.bufferHeight = bh;
  s.blackShown = false;
  if (s.eglWindow) wl_egl_window_resize(s.eglWindow, bw, bh, 0, 0);
}

// A configured size of 0 leaves the choice to us: the output's own, in
// logical units (its mode turned by its transform, over its scale).
void TakeSize(Surface& s, int width, int height) {
  if (width <= 0 || height <= 0) {
    const Output& o = *s.output;
    width = o.modeWidth > 0 ? o.modeWidth : 1024;
    height = o.modeHeight > 0 ? o.modeHeight : 768;
    if (o.transform & 1) std::swap(width, height);  // 90 and 270, flipped or not
    if (s.viewport && s.fractionalScale > 0) {
      width = std::max(1, int(int64_t(width) * 120 / s.fractionalScale));
      height = std::max(1, int(int64_t(height) * 120 / s.fractionalScale));
    } else {
      width = std::max(1, width / o.scale);
      height = std::max(1, height / o.scale);
    }
  }
  s.width = width;
  s.height = height;
  s.configured = true;
  s.blackShown = false;
  FitBuffer(s);
  world.surfacesDirty = true;  // it may span several outputs
}

void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  auto* s = static_cast<Surface*>(data);
  if (scale == s->fractionalScale) return;
  s->fractionalScale = scale;
  if (s->configured) FitBuffer(*s);
}

const wp_fractional_scale_v1_listener kFractionalScaleListener = {PreferredScale};

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  TakeSize(*static_cast<Surface*>(data), int(width), int(height));
}

void LayerClosed(void* data, zwlr_layer_surface_v1*) {
  static_cast<Surface*>(data)->closed = true;
  world.surfacesDirty = true;
}

const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto* s = static_cast<Surface*>(data);
  s->pendingWidth = width;
  s->pendingHeight = height;
}

// Closing our window is the user's way of ending the run.
void ToplevelClose(void*, xdg_toplevel*) { world.quit = true; }

const xdg_toplevel_listener kToplevelListener = {.configure = ToplevelConfigure,
                                                 .close = ToplevelClose,
                                                 // not sent to version 1
                                                 .configure_bounds = nullptr,
                                                 .wm_capabilities = nullptr};

void XdgSurfaceConfigure(void* data, xdg_surface* xs, uint32_t serial) {
  xdg_surface_ack_configure(xs, serial);
  auto* s = static_cast<Surface*>(data);
  TakeSize(*s, s->pendingWidth, s->pendingHeight);
}

const xdg_surface_listener kXdgSurfaceListener = {XdgSurfaceConfigure};

void WmPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

const xdg_wm_base_listener kWmBaseListener = {WmPing};

std::unique_ptr<Surface> MakeSurface(Output& o) {
  auto s = std::make_unique<Surface>();
  s->output = &o;
  s->surface = wl_compositor_create_surface(world.compositor);
  if (wl_region* opaque = wl_compositor_create_region(world.compositor)) {
    wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(s->surface, opaque);
    wl_region_destroy(opaque);
  }
  if (world.viewporter && world.fractionalScales) {
    s->viewport = wp_viewporter_get_viewport(world.viewporter, s->surface);
    s->fractional =
        wp_fractional_scale_manager_v1_get_fractional_scale(world.fractionalScales, s->surface);
    wp_fractional_scale_v1_add_listener(s->fractional, &kFractionalScaleListener, s.get());
  }
  if (world.layerShell) {
    s->layer = zwlr_layer_shell_v1_get_layer_surface(world.layerShell, s->surface, o.output,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "nivorelle");
    zwlr_layer_surface_v1_add_listener(s->layer, &kLayerListener, s.get());
    zwlr_layer_surface_v1_set_anchor(s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(s->layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
    // 1: exclusive from version 4 on, "takes the keyboard" before.
    zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, 1);
  } else {
    s->xdgSurface = xdg_wm_base_get_xdg_surface(world.wmBase, s->surface);
    xdg_surface_add_listener(s->xdgSurface, &kXdgSurfaceListener, s.get());
    s->toplevel = xdg_surface_get_toplevel(s->xdgSurface);
    xdg_toplevel_add_listener(s->toplevel, &kToplevelListener, s.get());
    xdg_toplevel_set_title(s->toplevel, "Nivorelle");
    xdg_toplevel_set_app_id(s->toplevel, "nivorelle");
    xdg_toplevel_set_fullscreen(s->toplevel, o.output);
  }
  wl_surface_commit(s->surface);
  return s;
}

void DestroySurface(std::unique_ptr<Surface>& s) {
  if (!s) return;
  if (s->eglSurface != EGL_NO_SURFACE) {
    if (world.current == s->eglSurface) {
      eglMakeCurrent(world.egl, EGL_NO_SURFACE, EGL_NO_SURFACE, world.context);
      world.current = EGL_NO_SURFACE;
      world.viewWidth = world.viewHeight = -1;
    }
    eglDestroySurface(world.egl, s->eglSurface);
  }
  if (s->eglWindow) wl_egl_window_destroy(s->eglWindow);
  if (s->frame) wl_callback_destroy(s->frame);
  if (s->fractional) wp_fractional_scale_v1_destroy(s->fractional);
  if (s->viewport) wp_viewport_destroy(s->viewport);
  if (s->layer) zwlr_layer_surface_v1_destroy(s->layer);
  if (s->toplevel) xdg_toplevel_destroy(s->toplevel);
  if (s->xdgSurface) xdg_surface_destroy(s->xdgSurface);
  if (s->surface) wl_surface_destroy(s->surface);
  s.reset();
}

// Surfaces configured larger than their output cover the others: the
// first of them (the one already drawing so, if any) shows the scene once
// in each output's part, as the X11 window over several monitors does; the
// rest are not shown. Never the same picture twice, stretched.
void ArrangeSpans() {
  std::vector<Monitor> monitors;
  for (auto& o : world.outputs) {
    if (o->done && !o->refused) monitors.push_back({LayoutRect(*o), false});
  }
  if (!monitors.empty()) monitors.front().primary = true;
  const Rect bounds = Bounds(monitors);
  Surface* canvas = nullptr;
  std::vector<Surface*> spanning;
  for (auto& o : world.outputs) {
    Surface* s = o->surface.get();
    if (!s || !s->configured) continue;
    const Rect own = LayoutRect(*o);
    const bool spans = monitors.size() > 1 && (s->width > own.width || s->height > own.height);
    if (!spans) {
      s->views.clear();
      s->covered = false;
      continue;
    }
    spanning.push_back(s);
    if (!s->views.empty() && !canvas) canvas = s;
  }
  if (spanning.empty()) return;
  if (!canvas) canvas = spanning.front();
  for (Surface* s : spanning) {
    if (s != canvas) {
      s->views.clear();
      if (!s->covered && s->eglWindow) {  // shown before: no more
        wl_surface_attach(s->surface, nullptr, 0, 0);
        wl_surface_commit(s->surface);
      }
      s->covered = true;
      continue;
    }
    s->covered = false;
    // The layout's origin at the surface's top left, logical units to the
    // buffer's pixels.
    const Rect window{bounds.x, bounds.y, s->width, s->height};
    std::vector<Viewport> views =
        SceneViewports(monitors, window, world.scene->Options.allMonitors);
    const double fx = double(s->bufferWidth) / s->width, fy = double(s->bufferHeight) / s->height;
    for (Viewport& v : views) {
      v = {int(v.x * fx + 0.5), int(v.y * fy + 0.5), int(v.width * fx + 0.5),
           int(v.height * fy + 0.5)};
    }
    if (views != s->views) world.viewWidth = world.viewHeight = -1;
    s->views = std::move(views);
  }
}

// Every output described has a surface showing the scene, or with
// AllMonitors=0 the first one announced only and the others black, as the
// monitors on X11. All are made at once; the first one configured takes
// the scene's set-up (InitScene reads the settings, and needs a window to
// draw into), which decides which of them stay black.
void UpdateSurfaces() {
  world.surfacesDirty = false;
  const bool all = world.scene->Options.allMonitors;
  bool first = true;
  for (auto& o : world.outputs) {
    if (o->surface && o->surface->closed) {
      DestroySurface(o->surface);
      o->refused = true;
    }
    if (!o->done || o->refused) continue;
    const bool scene = first || all;
    first = false;
    if (!o->surface) o->surface = MakeSurface(*o);
    if (o->surface->blank != !scene) {
      o->surface->blank = !scene;
      o->surface->blackShown = false;
    }
  }
  ArrangeSpans();
}

// --- input ---------------------------------------------------------------

// Over our surfaces the pointer shows nothing.
void PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {.enter = PointerEnter,
                                              .leave = PointerLeave,
                                              .motion = PointerMotion,
                                              .button = PointerButton,
                                              .axis = PointerAxis,
                                              .frame = PointerFrame,
                                              .axis_source = PointerAxisSource,
                                              .axis_stop = PointerAxisStop,
                                              .axis_discrete = PointerAxisDiscrete,
                                              // not sent to version 5
                                              .axis_value120 = nullptr};

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  auto* seat = static_cast<Seat*>(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    close(fd);
    return;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  const char* text = static_cast<const char*>(map);
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(world.xkb, text, strnlen(text, size),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  if (!keymap) return;
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return;
  }
  if (seat->state) xkb_state_unref(seat->state);
  if (seat->keymap) xkb_keymap_unref(seat->keymap);
  seat->keymap = keymap;
  seat->state = state;
}

void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array* keys) {
  auto* seat = static_cast<Seat*>(data);
  seat->down.clear();
  const auto* key = static_cast<const uint32_t*>(keys->data);
  for (size_t i = 0; i < keys->size / sizeof(uint32_t); ++i) seat->down.push_back(key[i]);
}

// The keys are no longer ours to hold.
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  static_cast<Seat*>(data)->down.clear();
}

// A key that gives a character ends the run (control characters such as
// Escape, Return and Tab among them, as on X11); function, arrow and
// modifier keys give none.
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto* seat = static_cast<Seat*>(data);
  std::erase(seat->down, key);
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  seat->down.push_back(key);
  if (seat->state && xkb_state_key_get_utf32(seat->state, key + 8) != 0) world.quit = true;
}

void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
  auto* seat = static_cast<Seat*>(data);
  if (seat->state) xkb_state_update_mask(seat->state, depressed, latched, locked, 0, 0, group);
}

void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

// A virtual keyboard (wtype) or pointer comes as a new capability.
void SeatCapabilities(void* data, wl_seat* wlSeat, uint32_t caps) {
  auto* seat = static_cast<Seat*>(data);
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !seat->keyboard) {
    seat->keyboard = wl_seat_get_keyboard(wlSeat);
    wl_keyboard_add_listener(seat->keyboard, &kKeyboardListener, seat);
  } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && seat->keyboard) {
    wl_keyboard_destroy(seat->keyboard);
    seat->keyboard = nullptr;
  }
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !seat->pointer) {
    seat->pointer = wl_seat_get_pointer(wlSeat);
    wl_pointer_add_listener(seat->pointer, &kPointerListener, seat);
  } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && seat->pointer) {
    wl_pointer_destroy(seat->pointer);
    seat->pointer = nullptr;
  }
}

void SeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// --- the registry ----------------------------------------------------------

template <typename T>
T* Bind(uint32_t name, const wl_interface* iface, uint32_t offered, uint32_t wanted) {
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
    auto o = std::make_unique<Output>();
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
    wl_seat_add_listener(s->seat, &kSeatListener, s.get());
    world.seats.push_back(std::move(s));
  }
}

void GlobalRemove(void*, wl_registry*, uint32_t name) {
  for (auto it = world.outputs.begin(); it != world.outputs.end(); ++it) {
    if ((*it)->global != name) continue;
    DestroySurface((*it)->surface);
    if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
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
    if (s.keyboard) wl_keyboard_destroy(s.keyboard);
    if (s.pointer) wl_pointer_destroy(s.pointer);
    if (s.state) xkb_state_unref(s.state);
    if (s.keymap) xkb_keymap_unref(s.keymap);
    wl_seat_destroy(s.seat);
    world.seats.erase(it);
    return;
  }
}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// --- EGL -------------------------------------------------------------------

bool Fail(const char* what) {
  std::fprintf(stderr, "Nivorelle.dll: %s\n", what);
  return false;
}

// A window config with a depth buffer, 4x multisampled where one is
// offered; without alpha where one is, so the surface is opaque.
bool ChooseConfig() {
  const EGLint multi[] = {EGL_SURFACE_TYPE,
                          EGL_WINDOW_BIT,
                          EGL_RENDERABLE_TYPE,
                          EGL_OPENGL_BIT,
                          EGL_RED_SIZE,
                          8,
                          EGL_GREEN_SIZE,
                          8,
                          EGL_BLUE_SIZE,
                          8,
                          EGL_DEPTH_SIZE,
                          1,
                          EGL_SAMPLE_BUFFERS,
                          1,
                          EGL_SAMPLES,
                          4,
                          EGL_NONE};
  const EGLint plain[] = {EGL_SURFACE_TYPE,
                          EGL_WINDOW_BIT,
                          EGL_RENDERABLE_TYPE,
                          EGL_OPENGL_BIT,
                          EGL_RED_SIZE,
                          8,
                          EGL_GREEN_SIZE,
                          8,
                          EGL_BLUE_SIZE,
                          8,
                          EGL_DEPTH_SIZE,
                          1,
                          EGL_NONE};
  for (const EGLint* attribs : {multi, plain}) {
    EGLint n = 0;
    if (!eglChooseConfig(world.egl, attribs, nullptr, 0, &n) || n <= 0) continue;
    std::vector<EGLConfig> configs(static_cast<size_t>(n));
    eglChooseConfig(world.egl, attribs, configs.data(), n, &n);
    world.config = configs[0];
    for (int i = 0; i < n; ++i) {
      EGLint alpha = 0;
      eglGetConfigAttrib(world.egl, configs[size_t(i)], EGL_ALPHA_SIZE, &alpha);
      if (alpha == 0) {
        world.config = configs[size_t(i)];
        break;
      }
    }
    return true;
  }
  return false;
}

EGLDisplay PlatformDisplay(wl_display* display) {
  EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
  if (d != EGL_NO_DISPLAY) return d;
  auto ext = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  return ext ? ext(EGL_PLATFORM_WAYLAND_KHR, display, nullptr) : EGL_NO_DISPLAY;
}

// True when the current context is a compatibility one: below 3.2 every
// context is, from 3.2 on the profile says.
bool CompatibilityContext() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return false;
  int major = 0, minor = 0;
  if (std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  if (major < 3 || (major == 3 && minor < 2)) return true;
  GLint mask = 0;
  glGetIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &mask);
  return (mask & 0x2 /* GL_CONTEXT_COMPATIBILITY_PROFILE_BIT */) != 0;
}

bool SetUpEgl(wl_display* display) {
  world.egl = PlatformDisplay(display);
  if (world.egl == EGL_NO_DISPLAY) return Fail("no EGL for Wayland displays");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(world.egl, &major, &minor)) {
    return Fail("EGL cannot be initialised on the Wayland display");
  }
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail("EGL offers no desktop OpenGL");
  if (!ChooseConfig()) return Fail("EGL offers no OpenGL window config with a depth buffer");
  const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  world.context = eglCreateContext(world.egl, world.config, EGL_NO_CONTEXT, attribs);
  if (world.context == EGL_NO_CONTEXT) {
    return Fail("EGL offers no OpenGL compatibility-profile context");
  }
  // Checked before any surface exists, where EGL can make it current alone.
  if (eglMakeCurrent(world.egl, EGL_NO_SURFACE, EGL_NO_SURFACE, world.context) &&
      !CompatibilityContext()) {
    return Fail("EGL offers no OpenGL compatibility-profile context");
  }
  return true;
}

void MakeCurrent(Surface& s) {
  if (world.current == s.eglSurface) return;
  eglMakeCurrent(world.egl, s.eglSurface, s.eglSurface, world.context);
  world.current = s.eglSurface;
}

// A configured surface gets its EGL window; the swap never waits for the
// compositor (our own frame callbacks pace the frames, so the loop stays
// free for keys and signals).
void MakeEglSurface(Surface& s) {
  s.eglWindow = wl_egl_window_create(s.surface, s.bufferWidth, s.bufferHeight);
  if (!s.eglWindow) return;
  s.eglSurface = eglCreateWindowSurface(world.egl, world.config,
                                        reinterpret_cast<EGLNativeWindowType>(s.eglWindow), nullptr);
  if (s.eglSurface == EGL_NO_SURFACE) {
    wl_egl_window_destroy(s.eglWindow);
    s.eglWindow = nullptr;
    return;
  }
  MakeCurrent(s);
  eglSwapInterval(world.egl, 0);
}

// --- frames ----------------------------------------------------------------

void FrameDone(void* data, wl_callback* cb, uint32_t) {
  auto* s = static_cast<Surface*>(data);
  wl_callback_destroy(cb);
  s->frame = nullptr;
}

const wl_callback_listener kFrameListener = {FrameDone};

std::vector<Surface*> DrawableSurfaces() {
  std::vector<Surface*> out;
  for (auto& o : world.outputs) {
    const Surface* s = o->surface.get();
    if (s && s->eglSurface != EGL_NO_SURFACE && !s->covered && (!s->blank || !s->views.empty())) {
      out.push_back(o->surface.get());
    }
  }
  return out;
}

// The first surface set up takes the scene: InitScene needs a window.
void SetUpScene(Surface& s) {
  MakeCurrent(s);
  StartFrameClock(*world.scene);
  if (!InitScene(*world.scene)) std::exit(1);
  world.sceneReady = true;
  const DisplayOptions& options = world.scene->Options;
  // The compositor's frame callbacks pace the frames (its refresh);
  // MaxFps holds them below that, 0 draws as fast as frames come.
  world.unpaced = options.maxFps == 0;
  world.pacer = FramePacer(options.maxFps > 0 ? FramePeriodNs(options.maxFps) : 0);
  world.surfacesDirty = true;
}

// The viewport (and for KeepAspect the projection) follow the buffer
// drawn into, in pixels: set again only when its size differs from the
// last one's.
void FitView(const Surface& s) {
  const int w = s.bufferWidth, h = s.bufferHeight;
  if (world.viewWidth == w && world.viewHeight == h) return;
  glViewport(0, 0, w, h);
  if (world.scene->Options.keepAspect) SetProjection(SceneAspect(w, h, true));
  world.viewWidth = w;
  world.viewHeight = h;
}

// A spanning surface's scenes, one in each output's part.
void DrawViews(const Surface& s) {
  const bool keepAspect = world.scene->Options.keepAspect;
  glEnable(GL_SCISSOR_TEST);
  for (const Viewport& v : s.views) {
    glViewport(v.x, v.y, v.width, v.height);
    glScissor(v.x, v.y, v.width, v.height);
    if (keepAspect) SetProjection(SceneAspect(v.width, v.height, true));
    DrawScene(*world.scene);
  }
  glDisable(GL_SCISSOR_TEST);
  // The next surface's FitView sets its own again.
  world.viewWidth = world.viewHeight = -1;
}

// Surfaces to draw the next frame into: those whose last frame has gone
// to the compositor. One that holds its frame too long (an output off or
// idle) no longer holds back the others.
std::vector<Surface*> ReadySurfaces(int64_t now, int64_t* wakeNs) {
  std::vector<Surface*> all = DrawableSurfaces(), ready;
  int64_t oldestAsked = INT64_MAX;
  for (Surface* s : all) {
    if (!s->drawn) {
      ready.push_back(s);
    } else {
      oldestAsked = std::min(oldestAsked, s->frameAskedNs);
    }
  }
  *wakeNs = INT64_MAX;
  if (ready.empty() || ready.size() == all.size()) return ready;
  if (now - oldestAsked >= kStaleFrameNs) return ready;
  *wakeNs = oldestAsked + kStaleFrameNs;
  return {};
}

void EndIfGone() {
  if (wl_display_get_error(world.display) != 0) End();
}

// The next frame is drawn while the compositor still shows the last one,
// and swapped once it asks for it (its frame callback): the frame rate is
// then the compositor's, not the drawing time plus the compositor's wait.
void DrawFrame(const std::vector<Surface*>& surfaces) {
  Scene& scene = *world.scene;
  ReadFrameClock(scene);
  bool first = true;
  for (Surface* s : surfaces) {
    MakeCurrent(*s);
    FitView(*s);
    if (first) {
      StepScene(scene);
      first = false;
    } else {
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (s->views.empty()) {
      DrawScene(scene);
    } else {
      DrawViews(*s);
    }
    s->drawn = true;
  }
  world.nextStartNs = world.pacer.NextStart(MonotonicNs());
}

// A blank surface shows one black frame, again when its size changes.
void ShowBlack() {
  for (auto& o : world.outputs) {
    Surface* s = o->surface.get();
    if (!s || !s->blank || s->blackShown || s->eglSurface == EGL_NO_SURFACE || s->covered ||
        !s->views.empty()) {
      continue;
    }
    MakeCurrent(*s);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!eglSwapBuffers(world.egl, s->eglSurface)) EndIfGone();
    s->blackShown = true;
  }
}

// Swaps every drawn frame the compositor is ready for.
void SwapDrawn() {
  for (Surface* s : DrawableSurfaces()) {
    if (!s->drawn || s->frame) continue;
    MakeCurrent(*s);
    if (!world.unpaced) {
      s->frame = wl_surface_frame(s->surface);
      wl_callback_add_listener(s->frame, &kFrameListener, s);
      s->frameAskedNs = MonotonicNs();
    }
    if (!eglSwapBuffers(world.egl, s->eglSurface)) EndIfGone();
    s->drawn = false;
  }
}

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

// --- the end of a run ------------------------------------------------------

// One transparent pixel: a surface showing it shows nothing, but stays
// mapped and keeps the keyboard focus.
wl_buffer* ClearPixel() {
  if (!world.shm) return nullptr;
  const int fd = memfd_create("nivorelle-clear", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  wl_buffer* buffer = nullptr;
  if (ftruncate(fd, 4) == 0) {  // zero: ARGB all transparent
    wl_shm_pool* pool = wl_shm_create_pool(world.shm, fd, 4);
    buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
  }
  close(fd);
  return buffer;
}

// A character key ended the run: the picture goes at once, the run is
// announced over (the launcher stops the music), and the process waits for
// the keys to come up with the surfaces still holding the focus, so the
// key and its repeat do not go to the window that would get it next.
void BeginHold() {
  world.holding = true;
  world.holdUntilNs = MonotonicNs() + kKeyHoldNs;
  wl_buffer* clear = ClearPixel();
  for (auto& o : world.outputs) {
    Surface* s = o->surface.get();
    if (!s || !s->configured) continue;
    if (clear) {
      if (s->viewportSet) wp_viewport_set_destination(s->viewport, -1, -1);
      wl_surface_set_buffer_scale(s->surface, 1);
      wl_surface_set_opaque_region(s->surface, nullptr);
      wl_surface_attach(s->surface, clear, 0, 0);
      wl_surface_damage(s->surface, 0, 0, INT32_MAX, INT32_MAX);
      wl_surface_commit(s->surface);
    } else if (s->eglSurface != EGL_NO_SURFACE) {
      MakeCurrent(*s);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      eglSwapBuffers(world.egl, s->eglSurface);
    }
  }
  wl_display_flush(world.display);
  AnnounceRunOver();
}

bool KeysDown() {
  for (auto& seat : world.seats) {
    if (!seat->down.empty()) return true;
  }
  return false;
}

}  // namespace

std::string WaylandDisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name ? name : "wayland-0";
}

namespace {

// libwayland's own complaints, in our one-line form; while connecting,
// none (the caller's line says what failed).
bool quietWaylandLog = false;

void WaylandLog(const char* format, va_list args) {
  if (quietWaylandLog) return;
  std::fputs("Nivorelle.dll: wayland: ", stderr);
  std::vfprintf(stderr, format, args);
}

}  // namespace

wl_display* ConnectWayland() {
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
  if (name[0] != '/' && (!runtime || !*runtime)) line += " (XDG_RUNTIME_DIR is not set)";
  return line;
}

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
