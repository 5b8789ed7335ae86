// Preloaded beside the GL frame probe into the host's savers: the host's
// own GL demos swap through EGL, so their first frame is taken here
// ($NV_PROBE_DIR/first-frame, CLOCK_MONOTONIC nanoseconds, written whole).
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool published = false;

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
  return ok;
}
