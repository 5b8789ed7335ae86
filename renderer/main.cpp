// Nivorelle.dll: the renderer. Started by the launcher for each run (its own
// fullscreen window), or by a screen-saver host with the window to draw into.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "renderer/display_options.h"
#include "renderer/glut_window.h"
#include "renderer/glx_setup.h"
#include "renderer/host_window.h"
#include "renderer/renderer.h"
#include "renderer/usage.h"
#include "renderer/x_screen.h"

namespace {

// The one scene of the process; static, as the bill pool is large.
nv::renderer::Scene scene;

// GLUT's own -display option, so the check opens the display GLUT will.
const char* DisplayOption(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-display") == 0) return argv[i + 1];
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const nv::renderer::RendererLine line =
      nv::renderer::ParseRendererLine(std::vector<std::string>(argv + 1, argv + argc));
  if (line.help) {
    nv::renderer::PrintUsage(true);
    return 0;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "%s\n", line.error.c_str());
    return 1;
  }
  const std::optional<std::string>& windowArg = line.windowArg;
  scene.Overrides = line.overrides;
  std::optional<unsigned long> window;
  if (windowArg) {
    window = nv::renderer::ParseWindowId(*windowArg);
    if (!window) {
      std::fprintf(stderr, "Nivorelle.dll: not a window id: \"%s\"\n", windowArg->c_str());
      return 1;
    }
  }

  if (window) nv::renderer::CatchStopSignals();
  const char* name = window ? nullptr : DisplayOption(argc, argv);
  Display* dpy = nv::renderer::OpenDisplayOrSay(name);
  if (!dpy) return 1;
  if (!nv::renderer::CheckGlx(dpy, nv::renderer::DisplayName(name).c_str())) {
    XCloseDisplay(dpy);
    return 1;
  }
  if (window) return nv::renderer::RunHosted(scene, dpy, *window);

  auto monitors = nv::renderer::QueryMonitors(dpy);
  const double refresh = nv::renderer::PrimaryRefreshHz(dpy);
  XCloseDisplay(dpy);
  nv::renderer::RunStandalone(scene, argc, argv, std::move(monitors), refresh);
}
