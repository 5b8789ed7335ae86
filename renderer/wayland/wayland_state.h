#pragma once
// What the Wayland window's files share: the connection's globals, each
// output with its surface, the seats, EGL, and the frame schedule, in one
// World (the listeners' callbacks reach it from libwayland's dispatch).
// Private to renderer/wayland/.
#include <EGL/egl.h>
#include <wayland-client.h>
#include <wayland-egl.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/gl/renderer.h"
#include "renderer/scene/monitors.h"
#include "renderer/scene/pacing.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
// The generated header names a parameter "namespace".
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace nv::renderer::wayland {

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
extern World world;

// display.cpp: the globals as they come and go.
extern const wl_registry_listener kRegistryListener;
Rect LayoutRect(const Output& o);

// surfaces.cpp: one surface per output, in either shell.
extern const xdg_wm_base_listener kWmBaseListener;
void FitBuffer(Surface& s);
void DestroySurface(std::unique_ptr<Surface>& s);
void UpdateSurfaces();

// input.cpp: keys and pointer, and the hold of the keys at the end.
extern const wl_seat_listener kSeatListener;
void BeginHold();
bool KeysDown();

// egl.cpp
bool Fail(const char* what);
bool SetUpEgl(wl_display* display);
void MakeCurrent(Surface& s);
void MakeEglSurface(Surface& s);

// frames.cpp: drawing and swapping, paced by the frame callbacks.
void SetUpScene(Surface& s);
std::vector<Surface*> ReadySurfaces(int64_t now, int64_t* wakeNs);
void DrawFrame(const std::vector<Surface*>& surfaces);
void ShowBlack();
void SwapDrawn();

// loop.cpp
[[noreturn]] void End();

}  // namespace nv::renderer::wayland
