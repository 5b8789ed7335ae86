// Preloaded into the launcher (LD_PRELOAD) by the tests: notes each time it
// hides or shows the pointer ("pointer=hide" / "pointer=show" lines appended
// to $NV_POINTER_PROBE), then lets the call through. The server's hidden
// state cannot be read back by another client, so this is how a test sees it.
// It notes each program the launcher executes too ("exec=PATH"), from the
// child before the exec: a renderer ended at once leaves no report of its own.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void Note(const char* line) {
  const char* path = std::getenv("NV_POINTER_PROBE");
  if (!path) return;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t n = write(fd, line, std::strlen(line));
  close(fd);
}

using Call = void (*)(Display*, Window);

}  // namespace

extern "C" __attribute__((visibility("default"))) void XFixesHideCursor(Display* dpy, Window w) {
  Note("pointer=hide\n");
  static Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "XFixesHideCursor"));
  if (real) real(dpy, w);
}

extern "C" __attribute__((visibility("default"))) void XFixesShowCursor(Display* dpy, Window w) {
  Note("pointer=show\n");
  static Call real = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "XFixesShowCursor"));
  if (real) real(dpy, w);
}

using Exec = int (*)(const char*, char* const[]);

extern "C" __attribute__((visibility("default"))) int execv(const char* path, char* const argv[]) {
  Note("exec=");
  Note(path);
  Note("\n");
  static Exec real = reinterpret_cast<Exec>(dlsym(RTLD_NEXT, "execv"));
  return real ? real(path, argv) : -1;
}
