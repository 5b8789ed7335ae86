#include "platform/x11/window_find.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

namespace nv::x11 {

namespace {

// Window property as raw items; empty when absent.
template <typename T>
std::vector<T> Property(Display* dpy, Window w, Atom prop, Atom type) {
  std::vector<T> items;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, w, prop, 0, 1 << 20, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (actualType != None) {
      if constexpr (sizeof(T) == 1) {
        items.assign(data, data + count);
      } else {
        // Format-32 items arrive as longs whatever their declared width.
        const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
        items.assign(longs, longs + count);
      }
    }
    XFree(data);
  }
  return items;
}

// Lookups must not abort the program when a window vanishes under us.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

struct ErrorGuard {
  explicit ErrorGuard(Display* d) : dpy(d) {
    XSync(dpy, False);
    old = XSetErrorHandler(IgnoreErrors);
  }
  ~ErrorGuard() {
    XSync(dpy, False);
    XSetErrorHandler(old);
  }
  Display* dpy;
  int (*old)(Display*, XErrorEvent*);
};

std::vector<Window> Children(Display* dpy, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int n = 0;
  std::vector<Window> out;
  if (XQueryTree(dpy, w, &root, &parent, &kids, &n) && kids) {
    out.assign(kids, kids + n);
    XFree(kids);
  }
  return out;
}

// Client windows (carrying WM_STATE) below a frame, depth first.
void CollectClients(Display* dpy, Window w, Atom wmState, std::vector<Window>& out, int depth) {
  if (depth > 4) return;
  for (Window c : Children(dpy, w)) {
    if (!Property<unsigned long>(dpy, c, wmState, AnyPropertyType).empty()) {
      out.push_back(c);
    } else {
      CollectClients(dpy, c, wmState, out, depth + 1);
    }
  }
}

std::vector<Window> TopLevels(Display* dpy) {
  Window root = DefaultRootWindow(dpy);
  Atom clientList = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
  auto managed = Property<unsigned long>(dpy, root, clientList, XA_WINDOW);
  std::vector<Window> out(managed.begin(), managed.end());
  // Override-redirect and unmanaged windows are not in the client list, and
  // without a window manager there is no list at all: add the root's
  // children, and the clients inside any frames among them.
  Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  for (Window c : Children(dpy, root)) {
    out.push_back(c);
    if (!managed.empty()) CollectClients(dpy, c, wmState, out, 1);
  }
  return out;
}

}  // namespace

std::string WindowTitle(Display* dpy, unsigned long window) {
  Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  auto name = Property<unsigned char>(dpy, window, netName, utf8);
  if (!name.empty()) return std::string(name.begin(), name.end());

  XTextProperty text{};
  std::string title;
  if (XGetWMName(dpy, window, &text) && text.value) {
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(dpy, &text, &list, &count) >= Success && list) {
      if (count > 0 && list[0]) title = list[0];
      XFreeStringList(list);
    } else {
      title.assign(reinterpret_cast<char*>(text.value), text.nitems);
    }
    XFree(text.value);
  }
  return title;
}

unsigned long FindWindowByTitle(Display* dpy, std::string_view title) {
  // Untitled windows abound (frames, helpers): an empty title names none.
  if (!dpy || title.empty()) return 0;
  ErrorGuard guard(dpy);
  for (Window w : TopLevels(dpy)) {
    if (WindowTitle(dpy, w) == title) return w;
  }
  return 0;
}

bool WindowWithTitleExists(std::string_view title) {
  static Display* dpy = XOpenDisplay(nullptr);
  return dpy && FindWindowByTitle(dpy, title) != 0;
}

}  // namespace nv::x11
