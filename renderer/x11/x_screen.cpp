#include "renderer/x11/x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "renderer/scene/pacing.h"

namespace nv::renderer {

std::string DisplayName(const char* name) {
  if (name) return name;
  const char* env = std::getenv("DISPLAY");
  return env ? env : "";
}

Display* OpenDisplayOrSay(const char* name) {
  const std::string shown = DisplayName(name);
  if (shown.empty()) {
    std::fprintf(stderr, "Nivorelle.dll: no DISPLAY set\n");
    return nullptr;
  }
  Display* dpy = XOpenDisplay(shown.c_str());
  if (!dpy) std::fprintf(stderr, "Nivorelle.dll: cannot open display \"%s\"\n", shown.c_str());
  return dpy;
}

namespace {

bool HasRandr15(Display* dpy) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XRRQueryExtension(dpy, &event, &error) && XRRQueryVersion(dpy, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 5));
}

}  // namespace

std::vector<Monitor> QueryMonitors(Display* dpy) {
  std::vector<Monitor> out;
  const Window root = DefaultRootWindow(dpy);
  if (HasRandr15(dpy)) {
    int n = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(dpy, root, True, &n)) {
      for (int i = 0; i < n; ++i) {
        out.push_back({{m[i].x, m[i].y, m[i].width, m[i].height}, m[i].primary != 0});
      }
      XRRFreeMonitors(m);
    }
  }
  if (out.empty() && XineramaIsActive(dpy)) {
    int n = 0;
    if (XineramaScreenInfo* s = XineramaQueryScreens(dpy, &n)) {
      for (int i = 0; i < n; ++i) {
        out.push_back({{s[i].x_org, s[i].y_org, s[i].width, s[i].height}, false});
      }
      XFree(s);
    }
  }
  if (out.empty()) {
    const int screen = DefaultScreen(dpy);
    out.push_back({{0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)}, true});
  }
  return out;
}

double PrimaryRefreshHz(Display* dpy) {
  int event = 0, error = 0;
  if (!XRRQueryExtension(dpy, &event, &error)) return 0;
  const Window root = DefaultRootWindow(dpy);
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
  if (!res) return 0;
  RROutput output = XRRGetOutputPrimary(dpy, root);
  if (!output && res->noutput > 0) output = res->outputs[0];
  double hz = 0;
  if (XRROutputInfo* info = output ? XRRGetOutputInfo(dpy, res, output) : nullptr) {
    if (XRRCrtcInfo* crtc = info->crtc ? XRRGetCrtcInfo(dpy, res, info->crtc) : nullptr) {
      for (int i = 0; i < res->nmode; ++i) {
        const XRRModeInfo& m = res->modes[i];
        if (m.id == crtc->mode) hz = ModeRefreshHz(m.dotClock, m.hTotal, m.vTotal);
      }
      XRRFreeCrtcInfo(crtc);
    }
    XRRFreeOutputInfo(info);
  }
  XRRFreeScreenResources(res);
  return hz;
}

namespace {

// The window a window's _NET_SUPPORTING_WM_CHECK names, if any.
Window CheckProperty(Display* dpy, Window of) {
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  Window w = None;
  if (XGetWindowProperty(dpy, of, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                         &data) == Success &&
      data && n == 1 && format == 32) {
    w = Window(reinterpret_cast<unsigned long*>(data)[0]);
  }
  if (data) XFree(data);
  return w;
}

bool trappedXError = false;
int TrapXError(Display*, XErrorEvent*) {
  trappedXError = true;
  return 0;
}

}  // namespace

// A manager that crashed leaves the root naming a window that is gone: only
// a check window that still names itself means one runs.
bool WindowManagerRuns(Display* dpy) {
  const Window w = CheckProperty(dpy, DefaultRootWindow(dpy));
  if (w == None) return false;
  XSync(dpy, False);
  trappedXError = false;
  auto* previous = XSetErrorHandler(TrapXError);
  const Window self = CheckProperty(dpy, w);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return !trappedXError && self == w;
}

bool WindowManagerSupports(Display* dpy, const char* atomName) {
  if (!WindowManagerRuns(dpy)) return false;
  const Atom supported = XInternAtom(dpy, "_NET_SUPPORTED", False);
  const Atom wanted = XInternAtom(dpy, atomName, False);
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), supported, 0, 4096, False, XA_ATOM, &type,
                         &format, &n, &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < n && !found; ++i) found = atoms[i] == wanted;
  }
  if (data) XFree(data);
  return found;
}

namespace {

// Indices of the monitors at the top, bottom, left and right edges.
void EdgeMonitors(const std::vector<Monitor>& monitors, long edges[4]) {
  for (int e = 0; e < 4; ++e) edges[e] = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const Rect& r = monitors[i].rect;
    const Rect& top = monitors[edges[0]].rect;
    const Rect& bottom = monitors[edges[1]].rect;
    const Rect& left = monitors[edges[2]].rect;
    const Rect& right = monitors[edges[3]].rect;
    if (r.y < top.y) edges[0] = long(i);
    if (r.y + r.height > bottom.y + bottom.height) edges[1] = long(i);
    if (r.x < left.x) edges[2] = long(i);
    if (r.x + r.width > right.x + right.width) edges[3] = long(i);
  }
}

void SendWmMessage(Display* dpy, Window window, const char* type, const long data[5]) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(dpy, type, False);
  ev.xclient.format = 32;
  for (int i = 0; i < 5; ++i) ev.xclient.data.l[i] = data[i];
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &ev);
}

}  // namespace

void RequestFullscreenMonitors(Display* dpy, Window window, const std::vector<Monitor>& monitors) {
  long edges[5] = {0, 0, 0, 0, 1};  // source: a normal application
  EdgeMonitors(monitors, edges);
  // The property for a window not yet managed, the message for one that is.
  XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_FULLSCREEN_MONITORS", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<unsigned char*>(edges), 4);
  SendWmMessage(dpy, window, "_NET_WM_FULLSCREEN_MONITORS", edges);
  XFlush(dpy);
}

void CoverUndecorated(Display* dpy, Window window, const Rect& all) {
  const long motif[5] = {2, 0, 0, 0, 0};  // flags: decorations; decorations: none
  const Atom motifAtom = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  XChangeProperty(dpy, window, motifAtom, motifAtom, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  const Atom above = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
  XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);
  const long add[5] = {1, long(above), 0, 1, 0};
  SendWmMessage(dpy, window, "_NET_WM_STATE", add);
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PPosition | PSize;
  hints.x = all.x;
  hints.y = all.y;
  hints.width = all.width;
  hints.height = all.height;
  XSetWMNormalHints(dpy, window, &hints);
  XMoveResizeWindow(dpy, window, all.x, all.y, unsigned(all.width), unsigned(all.height));
  XFlush(dpy);
}

}  // namespace nv::renderer
