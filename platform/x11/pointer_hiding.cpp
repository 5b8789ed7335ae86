#include "platform/x11/pointer_hiding.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace nv::x11 {

namespace {
int counter = 0;

// The hide belongs to this connection, so it lives as long as the process.
Display* Connection() {
  static Display* dpy = XOpenDisplay(nullptr);
  return dpy;
}
}  // namespace

int ShowPointer(bool show) {
  const bool wasHidden = counter < 0;
  counter += show ? 1 : -1;
  const bool hidden = counter < 0;
  if (hidden != wasHidden) {
    if (Display* dpy = Connection()) {
      int event = 0, error = 0;
      if (XFixesQueryExtension(dpy, &event, &error)) {
        if (hidden) {
          XFixesHideCursor(dpy, DefaultRootWindow(dpy));
        } else {
          XFixesShowCursor(dpy, DefaultRootWindow(dpy));
        }
        XFlush(dpy);
      }
    }
  }
  return counter;
}

}  // namespace nv::x11
