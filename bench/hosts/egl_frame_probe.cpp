// Preloaded beside the GL frame probe into the host's savers: the host's
// own GL demos swap through EGL, so their first frame is taken here
// ($NV_PROBE_DIR/first-frame, CLOCK_MONOTONIC nanoseconds, written whole);
// and every saver's swaps, EGL or GLX, are counted into
// $NV_PROBE_DIR/swaps-PID (a decimal count, rewritten in place).
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool published = false;
long swaps = 0;
int countFd = -2;

void PublishFirstFrame() {
  const char* dir = std::getenv("NV_PROBE_DIR");
  if (!dir) return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::string path = std::string(dir) + "/first-frame", tmp = path + ".part";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::fprintf(f, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    std::fclose(f);
    std::rename(tmp.c_str(), path.c_str());
  }
}

void CountSwap() {
  if (countFd == -2) {
    const char* dir = std::getenv("NV_PROBE_DIR");
    countFd = dir ? open((std::string(dir) + "/swaps-" + std::to_string(getpid())).c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                  : -1;
  }
  if (countFd < 0) return;
  char line[24];
  const int n = std::snprintf(line, sizeof line, "%20ld\n", ++swaps);
  [[maybe_unused]] ssize_t w = pwrite(countFd, line, size_t(n), 0);
}

}  // namespace

// EGLBoolean eglSwapBuffers(EGLDisplay, EGLSurface), without EGL's headers.
extern "C" __attribute__((visibility("default"))) unsigned eglSwapBuffers(void* dpy, void* surface) {
  using Swap = unsigned (*)(void*, void*);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
  const unsigned ok = real ? real(dpy, surface) : 0;
  if (!published) {
    published = true;
    PublishFirstFrame();
  }
  CountSwap();
  return ok;
}

// void glXSwapBuffers(Display*, GLXDrawable), without GLX's headers.
extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(void* dpy,
                                                                      unsigned long drawable) {
  using Swap = void (*)(void*, unsigned long);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  if (real) real(dpy, drawable);
  CountSwap();
}
