/*
 * Brings up EGL and desktop OpenGL on the Wayland display and ties both to the surfaces.
 * RunWayland calls SetUpEgl once, before its loop; that leaves the display, config and one context
 * in the shared world state. The loop then gives each configured, uncovered surface its window
 * through MakeEglSurface. Because all surfaces share the one context, drawing code goes through
 * MakeCurrent before it issues GL calls or swaps.
 */
#include "renderer/wayland/wayland_state.h"

#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>

namespace nv::renderer::wayland {

// The constant false lets a bool function report and return in one statement; RunWayland, which
// returns an int, follows the call with a comma and 1.
bool Fail(const char* what) {
  std::fprintf(stderr, "Nivorelle.dll: %s\n", what);
  return false;
}

namespace {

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
  // The order is the preference: plain is tried only when no multisampled config matches.
  for (const EGLint* attribs : {multi, plain}) {
    EGLint n = 0;
    // With no array given, EGL only reports how many configs match, which sizes the vector for the
    // second call.
    if (!eglChooseConfig(world.egl, attribs, nullptr, 0, &n) || n <= 0) continue;
    std::vector<EGLConfig> configs(static_cast<size_t>(n));
    eglChooseConfig(world.egl, attribs, configs.data(), n, &n);
    // Stays chosen when every match has alpha. With alpha sizes 8, 8, 0 the loop below takes the
    // third; with 8, 8 this first one remains.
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
  // Fallback for an EGL that gives no display through the core call: the extension's entry point
  // is looked up at run time and may be null.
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
  // "3.1" returns here; "4.6" goes on to the profile mask, which exists only from 3.2.
  if (major < 3 || (major == 3 && minor < 2)) return true;
  GLint mask = 0;
  glGetIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &mask);
  return (mask & 0x2 /* GL_CONTEXT_COMPATIBILITY_PROFILE_BIT */) != 0;
}

}  // namespace

bool SetUpEgl(wl_display* display) {
  world.egl = PlatformDisplay(display);
  if (world.egl == EGL_NO_DISPLAY) return Fail("no EGL for Wayland displays");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(world.egl, &major, &minor)) {
    return Fail("EGL cannot be initialised on the Wayland display");
  }
  // Must precede eglCreateContext, which makes a context for the bound API; EGL's default is
  // OpenGL ES.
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
  // DestroySurface resets world.current when it destroys the current surface, so a later surface
  // with the same handle value is not skipped here.
  if (world.current == s.eglSurface) return;
  eglMakeCurrent(world.egl, s.eglSurface, s.eglSurface, world.context);
  world.current = s.eglSurface;
}

// A configured surface gets its EGL window; the swap never waits for the
// compositor (our own frame callbacks pace the frames, so the loop stays
// free for keys and signals).
void MakeEglSurface(Surface& s) {
  // Sized in buffer pixels, not logical units; FitBuffer resizes the window when they change.
  s.eglWindow = wl_egl_window_create(s.surface, s.bufferWidth, s.bufferHeight);
  if (!s.eglWindow) return;
  s.eglSurface = eglCreateWindowSurface(world.egl, world.config,
                                        reinterpret_cast<EGLNativeWindowType>(s.eglWindow), nullptr);
  if (s.eglSurface == EGL_NO_SURFACE) {
    wl_egl_window_destroy(s.eglWindow);
    // The loop picks surfaces without an eglWindow, so null here means another try on its next
    // pass.
    s.eglWindow = nullptr;
    return;
  }
  MakeCurrent(s);
  // Acts on the surface bound to the current context, hence MakeCurrent first.
  eglSwapInterval(world.egl, 0);
}

}  // namespace nv::renderer::wayland
