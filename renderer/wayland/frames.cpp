#include "renderer/wayland/wayland_state.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

namespace nv::renderer::wayland {

namespace {

// An output whose frame callback has not come for this long (powered off,
// idle, hidden) no longer holds back the frames of the others.
constexpr int64_t kStaleFrameNs = 250'000'000;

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

void EndIfGone() {
  if (wl_display_get_error(world.display) != 0) End();
}

}  // namespace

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

}  // namespace nv::renderer::wayland
