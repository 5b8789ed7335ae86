// The close box's message, sent as a window manager sends it. Kept apart
// from the tests: Xlib's macros clash with GoogleTest's names.
#include <X11/Xlib.h>

namespace {

bool SendDelete(unsigned long window) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(dpy, window, False, NoEventMask, &ev);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return sent != 0;
}

}  // namespace

bool PressCloseBox(unsigned long window) { return SendDelete(window); }
