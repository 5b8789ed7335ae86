// Nivorelle.dll: the renderer. Started by the launcher for each run (its own
// fullscreen window), or by a screen-saver host with the window to draw into.
#include <X11/Xlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/handover.h"
#include "platform/window_id.h"
#include "platform/window_system.h"
#include "renderer/scene/display_options.h"
#include "renderer/x11/glut_window.h"
#include "renderer/x11/glx_setup.h"
#include "renderer/x11/host_window.h"
#include "renderer/gl/renderer.h"
#include "renderer/scene/usage.h"
#include "renderer/wayland/wayland_window.h"
#include "renderer/x11/x_screen.h"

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

using nv::Backend;

// --wayland and --x11 (one or two dashes, the last one counts), taken out
// of the line the rest of the program reads.
Backend TakeBackendOption(int& argc, char** argv) {
  Backend chosen = Backend::Auto;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--wayland") == 0 || std::strcmp(a, "-wayland") == 0) {
      chosen = Backend::Wayland;
    } else if (std::strcmp(a, "--x11") == 0 || std::strcmp(a, "-x11") == 0) {
      chosen = Backend::X11;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argv[kept] = nullptr;
  argc = kept;
  return chosen;
}

// The command line's choice, else NIVORELLE_BACKEND's; nullopt, after one
// line on stderr, for a value it does not know.
std::optional<Backend> ChooseBackend(Backend fromLine) {
  if (fromLine != Backend::Auto) return fromLine;
  const char* env = nv::BackendVariable();
  const std::optional<Backend> chosen = nv::BackendFromWord(env);
  if (!chosen)
    std::fprintf(stderr, "Nivorelle.dll: %s is wayland, x11 or auto, not \"%s\"\n",
                 nv::kBackendVariable, env);
  return chosen;
}

// Below this address-space limit (ulimit -v) the GL driver's set-up fails
// in every start here, mostly by a crash inside the driver; above it a
// start may still fail, and the launcher says so.
constexpr rlim_t kMinAddressSpace = rlim_t{320} << 20;

// False, after one line, when the limit this process runs under leaves
// the scene no chance.
bool AddressSpaceSuffices() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kMinAddressSpace)
    return true;
  std::fprintf(stderr,
               "Nivorelle.dll: not enough memory: the address-space limit (ulimit -v) is %llu MiB, "
               "the scene needs at least %llu MiB\n",
               (unsigned long long)(limit.rlim_cur >> 20),
               (unsigned long long)(kMinAddressSpace >> 20));
  return false;
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

int main(int argc, char** argv) {
  const Backend fromLine = TakeBackendOption(argc, argv);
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
      std::fprintf(stderr, "Nivorelle.dll: not a window id: %s\n",
                   nv::QuotedValue(*windowArg).c_str());
      return 1;
    }
  }

  // Before any GL set-up: the driver would crash on the way.
  if (!AddressSpaceSuffices()) return 1;

  // A host's window is an X window, whatever the session.
  if (window && fromLine == Backend::Wayland) {
    std::fprintf(stderr, "Nivorelle.dll: --window-id names an X window: not with --wayland\n");
    return 1;
  }
  const char* name = window ? nullptr : DisplayOption(argc, argv);
  if (!window) {
    const std::optional<Backend> backend = ChooseBackend(fromLine);
    if (!backend) return 1;
    // Auto: the compositor when one answers, unless -display names an X
    // display; X when there is a display to try; else the compositor's
    // failure is the answer.
    const bool tryWayland = *backend == Backend::Wayland ||
                            (*backend == Backend::Auto && Set("WAYLAND_DISPLAY") && !name);
    if (tryWayland) {
      if (wl_display* wl = nv::renderer::ConnectWayland())
        return nv::renderer::RunWayland(scene, wl);
      if (*backend == Backend::Wayland || (!Set("DISPLAY") && !name)) {
        std::fprintf(stderr, "Nivorelle.dll: %s\n", nv::renderer::WaylandConnectProblem().c_str());
        return 1;
      }
    }
  }

  if (window) nv::renderer::CatchStopSignals();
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
