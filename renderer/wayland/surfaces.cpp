#include "renderer/wayland/wayland_state.h"

#include <algorithm>
#include <cstdint>

namespace nv::renderer::wayland {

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

namespace {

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

}  // namespace

const xdg_wm_base_listener kWmBaseListener = {WmPing};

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

namespace {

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

}  // namespace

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

}  // namespace nv::renderer::wayland
