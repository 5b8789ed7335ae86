// Nivorelle.dll on Windows: the renderer, started by the launcher for each
// run. It takes no options but --help.
#include <cstdio>
#include <cstring>

#include "renderer/gl/renderer.h"
#include "renderer/scene/usage.h"
#include "renderer/win32/window_win32.h"

namespace {
// The one scene of the process; static, as the bill pool is large.
nv::renderer::Scene scene;
}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
        std::strcmp(argv[i], "/?") == 0) {
      nv::renderer::PrintUsage(false);
      return 0;
    }
  }
  nv::renderer::RunWin32(scene);
}
