// The renderer's scene for a fixed number of frames on a clock that steps
// by the same amount every frame, so that two builds (or two ways of
// drawing) can be compared call by call under a GL tracer (gl_trace.sh).
// The program's own path: the scene set up from the hand-over folder, the
// window's views, the frames, QuitRenderer.
//   nv_scene_frames [--frames N] [--step-us MICROSECONDS] [--from-us MICROSECONDS]
//                   [--monitors WxH+X+Y,WxH+X+Y...] [--size WxH] [--record FILE]
// --monitors lays those monitors under a window at the screen's origin
// (one scene per monitor, as over several screens); without it the scene
// covers the window. --record writes the renderer's own GL calls to FILE,
// every argument exact (a tracer's dump rounds floats). --from-us puts
// frame 1 that much later on the counter (4294965296000 is 2 s before the
// 2^32 ms mark). Defaults: 5 frames, 16667 us, from 0, 1024x768.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/gl/renderer.h"
#include "renderer/gl/scene_views.h"
#include "tests/renderer/gl/gl_recorder.h"

namespace {

nv::renderer::Scene scene;

// "WxH+X+Y,..."; false on anything else.
bool ParseMonitors(const char* text, std::vector<nv::renderer::Monitor>* out) {
  for (const char* p = text; *p;) {
    nv::renderer::Rect r;
    int used = 0;
    if (std::sscanf(p, "%dx%d+%d+%d%n", &r.width, &r.height, &r.x, &r.y, &used) != 4) {
      return false;
    }
    out->push_back({r, out->empty()});
    p += used;
    if (*p == ',') ++p;
  }
  return !out->empty();
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: nv_scene_frames [--frames N] [--step-us US] [--from-us US] "
               "[--monitors WxH+X+Y,...] "
               "[--size WxH] [--record FILE]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  int frames = 5;
  long long stepUs = 16667;
  long long fromUs = 0;
  int width = 1024, height = 768;
  std::vector<nv::renderer::Monitor> monitors;
  const char* record = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 == argc) Usage();
    const char* v = argv[++i];
    if (a == "--frames") {
      frames = std::atoi(v);
    } else if (a == "--step-us") {
      stepUs = std::atoll(v);
    } else if (a == "--from-us") {
      fromUs = std::atoll(v);
    } else if (a == "--monitors") {
      if (!ParseMonitors(v, &monitors)) Usage();
    } else if (a == "--record") {
      record = v;
    } else if (a == "--size") {
      if (std::sscanf(v, "%dx%d", &width, &height) != 2) Usage();
    } else {
      Usage();
    }
  }

  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(width, height);
  glutInitWindowPosition(0, 0);
  glutCreateWindow("nv_scene_frames");
  // No events are handled: GLUT's own reshape would add its viewport at
  // whatever moment the server's answer came.

  const bool spans = monitors.size() > 1;
  nv::renderer::SceneViews views =
      spans ? nv::renderer::SceneViews(std::move(monitors),
                                       [](int w, int h) {
                                         return nv::renderer::Rect{0, 0, w, h};
                                       })
            : nv::renderer::SceneViews();
  // A counter of microseconds that moves only between frames.
  nvtest::StartGlRecording();
  nv::renderer::StartFrameClock(scene, 1000000, 0);
  if (!nv::renderer::InitScene(scene)) return 1;
  views.Resize(scene.Options, width, height);
  for (int frame = 1; frame <= frames; ++frame) {
    nv::renderer::ReadFrameClock(scene, fromUs + int64_t(frame) * stepUs);
    views.Draw(scene);
    glutSwapBuffers();
  }
  const std::vector<std::string> calls = nvtest::StopGlRecording();
  if (record) {
    FILE* f = std::fopen(record, "w");
    if (!f) {
      std::perror(record);
      return 1;
    }
    for (const std::string& c : calls) std::fprintf(f, "%s\n", c.c_str());
    std::fclose(f);
  }
  nv::renderer::QuitRenderer(scene);
}
