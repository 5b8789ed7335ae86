#include "launcher/x11/hosted_start.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
// Xlib after Qt: its macros (Bool, Status) break Qt's headers.
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nv::launcher {

namespace {

class OwnWindow : public QWindow {
 public:
  explicit OwnWindow(std::function<void()> onClose) : onClose_(std::move(onClose)) {}

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Close && onClose_) onClose_();
    return QWindow::event(e);
  }

 private:
  std::function<void()> onClose_;
};

}  // namespace

const char* DisplayName(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "-display") || !std::strcmp(argv[i], "--display")) return argv[i + 1];
  return std::getenv("DISPLAY");
}

bool DisplayOpens(int argc, char** argv, uint32_t* root) {
  const char* name = DisplayName(argc, argv);
  if (!name || !*name) {
    std::fprintf(stderr, "Nivorelle.scr: no display to open (DISPLAY is %s)\n",
                 name ? "empty" : "not set");
    return false;
  }
  Display* dpy = XOpenDisplay(name);
  if (!dpy) {
    std::fprintf(stderr, "Nivorelle.scr: cannot open display \"%s\"\n", name);
    return false;
  }
  if (root) *root = static_cast<uint32_t>(DefaultRootWindow(dpy));
  XCloseDisplay(dpy);
  return true;
}

bool WindowIdExists(int argc, char** argv, uint32_t window) {
  const char* name = DisplayName(argc, argv);
  Display* dpy = name ? XOpenDisplay(name) : nullptr;
  if (!dpy) return false;
  // A window that is gone answers BadWindow, which Xlib's default handler
  // would end the process for.
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes attributes;
  const bool exists = XGetWindowAttributes(dpy, window, &attributes) != 0;
  XSetErrorHandler(previous);
  XCloseDisplay(dpy);
  return exists;
}

QWindow* OpenOwnWindow(std::function<void()> onClose) {
  auto* w = new OwnWindow(std::move(onClose));
  w->setTitle(QStringLiteral("Nivorelle"));
  w->resize(1024, 768);
  w->show();
  // Created and mapped on the server before the renderer is handed its id.
  QGuiApplication::sync();
  return w;
}

}  // namespace nv::launcher
