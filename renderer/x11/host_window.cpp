#include "renderer/x11/host_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "renderer/scene/display_options.h"
#include "renderer/x11/glx_setup.h"
#include "renderer/x11/key_hold.h"
#include "renderer/scene/monitors.h"
#include "renderer/gl/renderer.h"
#include "renderer/gl/scene_views.h"
#include "renderer/x11/x_screen.h"

namespace nv::renderer {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
// Until the frame loop runs a stop cannot wait for it: the GL set-up takes
// a few hundred milliseconds, and nothing of ours needs ending yet.
volatile std::sig_atomic_t looping = 0;

void OnStopSignal(int) {
  if (!looping) _exit(0);
  stopRequested = 1;
}

}  // namespace

void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a paced sleep ends at once
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

namespace {

// The host may vanish between any two requests: its errors are expected,
// and its DestroyNotify ends the run.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The server or the connection is gone: nothing left to draw into.
int EndOnConnectionLoss(Display*) { _exit(0); }

int GlxAttribute(Display* dpy, XVisualInfo* vi, int attribute) {
  int value = 0;
  return glXGetConfig(dpy, vi, attribute, &value) == 0 ? value : 0;
}

// A window's visual can take the scene when GL renders to it double-buffered
// in RGBA with a depth buffer.
bool TakesTheScene(Display* dpy, XVisualInfo* vi) {
  return GlxAttribute(dpy, vi, GLX_USE_GL) && GlxAttribute(dpy, vi, GLX_RGBA) &&
         GlxAttribute(dpy, vi, GLX_DOUBLEBUFFER) && GlxAttribute(dpy, vi, GLX_DEPTH_SIZE) > 0;
}

XVisualInfo* VisualOf(Display* dpy, const XWindowAttributes& attr) {
  XVisualInfo templ{};
  templ.visualid = XVisualIDFromVisual(attr.visual);
  templ.screen = XScreenNumberOfScreen(attr.screen);
  int n = 0;
  return XGetVisualInfo(dpy, VisualIDMask | VisualScreenMask, &templ, &n);
}

// Where the host's window lies on its screen, from the X server.
Rect PlaceOf(Display* dpy, Window window, Window root, int width, int height) {
  Rect place{0, 0, width, height};
  Window ignored = None;
  XTranslateCoordinates(dpy, window, root, 0, 0, &place.x, &place.y, &ignored);
  return place;
}

// The visual for a child window: only the buffers the scene draws with. No
// multisampling, like the hosts' own GL windows: with Mesa's software
// renderer four samples cost about 50 MB at 1920x1080 and several times the
// CPU a frame.
XVisualInfo* SceneVisual(Display* dpy, int screen) {
  int plain[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
  return glXChooseVisual(dpy, screen, plain);
}

}  // namespace

int RunHosted(Scene& scene, Display* dpy, Window host) {
  XSetIOErrorHandler(EndOnConnectionLoss);
  XSetErrorHandler(IgnoreXError);

  // Only its size and its end are of interest: no keys, no pointer.
  XSelectInput(dpy, host, StructureNotifyMask);
  XWindowAttributes attr{};
  if (!XGetWindowAttributes(dpy, host, &attr)) {
    std::fprintf(stderr, "Nivorelle.dll: no window 0x%lx on display \"%s\"\n", host,
                 DisplayString(dpy));
    return 1;
  }
  int width = attr.width, height = attr.height;

  XVisualInfo* vi = VisualOf(dpy, attr);
  Window drawable = host;
  Window child = None;
  if (!vi || !TakesTheScene(dpy, vi)) {
    // GL cannot draw into this window itself: a child of a visual that
    // can, covering it.
    if (vi) XFree(vi);
    const int screen = XScreenNumberOfScreen(attr.screen);
    vi = SceneVisual(dpy, screen);
    if (!vi) {
      std::fprintf(stderr, "Nivorelle.dll: no OpenGL visual for window 0x%lx\n", host);
      return 1;
    }
    XSetWindowAttributes sa{};
    sa.colormap = XCreateColormap(dpy, RootWindow(dpy, screen), vi->visual, AllocNone);
    sa.border_pixel = 0;
    sa.background_pixmap = None;
    child = XCreateWindow(dpy, host, 0, 0, unsigned(width), unsigned(height), 0, vi->depth,
                          InputOutput, vi->visual, CWColormap | CWBorderPixel | CWBackPixmap, &sa);
    XMapWindow(dpy, child);
    drawable = child;
  }
  GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
  if (!ctx) ctx = glXCreateContext(dpy, vi, nullptr, False);
  XFree(vi);
  if (!ctx || !glXMakeCurrent(dpy, drawable, ctx)) {
    std::fprintf(stderr, "Nivorelle.dll: cannot make an OpenGL context for window 0x%lx\n", host);
    return 1;
  }

  StartFrameClock(scene);
  if (!InitScene(scene)) return 1;
  scene.Options = HostedOptions(scene.Options);
  // Views by the monitors the window covers; a preview gets the whole scene.
  // Monitors added, removed or moved during the run count from then on.
  const Window root = attr.root;
  int randrEvent = 0, randrError = 0;
  const bool randr = XRRQueryExtension(dpy, &randrEvent, &randrError);
  if (randr) XRRSelectInput(dpy, root, RRScreenChangeNotifyMask);
  // xrandr --setmonitor and --delmonitor send no RandR event, only a
  // ConfigureNotify of the root.
  XSelectInput(dpy, root, StructureNotifyMask);
  std::vector<Monitor> screenMonitors = QueryMonitors(dpy);
  const SceneViews::Locate locate = [&](int w, int h) { return PlaceOf(dpy, host, root, w, h); };
  SceneViews views;
  const auto place = [&] {
    std::vector<Monitor> shown = HostMonitors(screenMonitors, locate(width, height));
    if (shown != views.monitors()) views = SceneViews(std::move(shown), locate);
    views.Resize(scene.Options, width, height);
  };
  place();
  SwapPacing pacing;
  pacing.Setup(scene.Options, PrimaryRefreshHz(dpy),
               [&] { return RequestSwapInterval1(dpy, drawable); });

  looping = 1;
  while (!stopRequested) {
    bool resized = false, moved = false, screensChanged = false;
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == DestroyNotify && ev.xdestroywindow.window == host) stopRequested = 1;
      if (randr && ev.type == randrEvent + RRScreenChangeNotify) {
        XRRUpdateConfiguration(&ev);
        screensChanged = true;
      }
      if (ev.type == ConfigureNotify && ev.xconfigure.window == root) screensChanged = true;
      if (ev.type == ConfigureNotify && ev.xconfigure.window == host) {
        moved = true;
        if (ev.xconfigure.width != width || ev.xconfigure.height != height) {
          width = ev.xconfigure.width;
          height = ev.xconfigure.height;
          resized = true;
        }
      }
    }
    if (stopRequested) break;
    if (resized && child) XResizeWindow(dpy, child, unsigned(width), unsigned(height));
    if (screensChanged) screenMonitors = QueryMonitors(dpy);
    if (moved || screensChanged) place();
    ReadFrameClock(scene);
    views.Draw(scene);
    glXSwapBuffers(dpy, drawable);
    pacing.AfterSwap(&stopRequested);
  }
  // Asked to end, as a host does on a key: the run is over now, but a key
  // still down (the host's, which woke it) is waited for before the
  // process ends, for a host that keeps its window and keyboard until
  // then. The picture goes meanwhile.
  AnnounceRunOver();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glXSwapBuffers(dpy, drawable);
  WaitKeysUpX(dpy);
  scene.BillTexture1.Release();
  std::exit(0);
}

}  // namespace nv::renderer
