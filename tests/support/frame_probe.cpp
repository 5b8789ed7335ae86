// Preloaded into the renderer (LD_PRELOAD) by the tests and benchmarks, so
// that frames can be counted and read back without any hook in the program.
// It wraps glutSwapBuffers and glXSwapBuffers (the hosted renderer's; the
// one freeglut makes inside glutSwapBuffers is not counted again), and
// eglSwapBuffers (Wayland: one surface per output, frames counted on the
// first one swapped); everything it writes goes into $NV_PROBE_DIR:
//   first-frame   CLOCK_MONOTONIC nanoseconds when frame 1 had been swapped
//   first-frame-K the same for the K-th EGL surface swapped (0, 1, ...)
//   frame-N.ppm   the back buffer of frame N just before its swap, for each
//                 N in $NV_PROBE_GRAB (comma-separated)
//   frame-N.aspect  the aspect of the projection matrix then (element 5
//                 over element 0)
//   fps           "frames seconds" over $NV_PROBE_FPS = "warmup:seconds"
// Files appear whole (written beside, then renamed).
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Probe {
  bool ready = false;
  std::string dir;
  std::set<long> grabs;
  long warmup = -1;
  double seconds = 0;
  long frame = 0;
  double fpsStart = 0;
  bool fpsDone = false;
  void (*realSwap)() = nullptr;
  void (*realGlxSwap)(Display*, GLXDrawable) = nullptr;
  bool inGlutSwap = false;
  EGLBoolean (*realEglSwap)(EGLDisplay, EGLSurface) = nullptr;
  std::vector<EGLSurface> eglSurfaces;  // in the order of their first swap
};
Probe probe;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void Publish(const std::string& name, const std::string& bytes) {
  const std::string path = probe.dir + "/" + name;
  const std::string tmp = path + ".part";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), path.c_str());
  }
}

void Setup() {
  probe.ready = true;
  probe.realSwap = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutSwapBuffers"));
  probe.realGlxSwap = reinterpret_cast<void (*)(Display*, GLXDrawable)>(dlsym(RTLD_NEXT,
                                                                              "glXSwapBuffers"));
  probe.realEglSwap =
      reinterpret_cast<EGLBoolean (*)(EGLDisplay, EGLSurface)>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
  if (const char* d = std::getenv("NV_PROBE_DIR")) probe.dir = d;
  if (const char* g = std::getenv("NV_PROBE_GRAB")) {
    for (const char* p = g; *p;) {
      char* end = nullptr;
      const long n = std::strtol(p, &end, 10);
      if (end == p) break;
      probe.grabs.insert(n);
      p = *end == ',' ? end + 1 : end;
    }
  }
  if (const char* f = std::getenv("NV_PROBE_FPS")) {
    std::sscanf(f, "%ld:%lf", &probe.warmup, &probe.seconds);
  }
}

void Grab(long frame) {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  const int w = vp[2], h = vp[3];
  if (w <= 0 || h <= 0) return;
  std::vector<unsigned char> rgb(size_t(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = h - 1; y >= 0; --y) {
    out.append(reinterpret_cast<const char*>(rgb.data() + size_t(y) * w * 3), size_t(w) * 3);
  }
  Publish("frame-" + std::to_string(frame) + ".ppm", out);
  GLfloat m[16] = {0};
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  char aspect[32];
  std::snprintf(aspect, sizeof aspect, "%.6f\n", m[0] != 0 ? m[5] / m[0] : 0.0f);
  Publish("frame-" + std::to_string(frame) + ".aspect", aspect);
}

// One frame: grabbed before the real swap, counted and timed after it.
template <typename Swap>
void Frame(Swap swap) {
  const long frame = ++probe.frame;
  if (!probe.dir.empty() && probe.grabs.count(frame)) Grab(frame);
  swap();
  if (probe.dir.empty()) return;
  if (frame == 1) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    Publish("first-frame", std::to_string(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec) + "\n");
  }
  if (probe.warmup >= 0 && !probe.fpsDone) {
    if (frame == probe.warmup + 1) {
      probe.fpsStart = Now();
    } else if (frame > probe.warmup + 1) {
      const double elapsed = Now() - probe.fpsStart;
      if (elapsed >= probe.seconds) {
        probe.fpsDone = true;
        char line[64];
        std::snprintf(line, sizeof line, "%ld %.6f\n", frame - probe.warmup - 1, elapsed);
        Publish("fps", line);
      }
    }
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void glutSwapBuffers() {
  if (!probe.ready) Setup();
  Frame([] {
    probe.inGlutSwap = true;
    if (probe.realSwap) probe.realSwap();
    probe.inGlutSwap = false;
  });
}

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(Display* dpy,
                                                                      GLXDrawable drawable) {
  if (!probe.ready) Setup();
  if (probe.inGlutSwap) {
    if (probe.realGlxSwap) probe.realGlxSwap(dpy, drawable);
    return;
  }
  Frame([=] {
    if (probe.realGlxSwap) probe.realGlxSwap(dpy, drawable);
  });
}

extern "C" __attribute__((visibility("default"))) EGLBoolean eglSwapBuffers(EGLDisplay dpy,
                                                                            EGLSurface surface) {
  if (!probe.ready) Setup();
  size_t k = 0;
  while (k < probe.eglSurfaces.size() && probe.eglSurfaces[k] != surface) ++k;
  const bool first = k == probe.eglSurfaces.size();
  if (first) probe.eglSurfaces.push_back(surface);
  EGLBoolean done = EGL_FALSE;
  const auto swap = [&] {
    if (probe.realEglSwap) done = probe.realEglSwap(dpy, surface);
  };
  if (k == 0) {
    Frame(swap);
  } else {
    swap();
  }
  if (first && !probe.dir.empty()) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    Publish("first-frame-" + std::to_string(k),
            std::to_string(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec) + "\n");
  }
  return done;
}
