// Nivorelle.dll on Windows: the renderer, started by the launcher for each
// run. It takes no options but --help.
#include <cstdio>
#include <cstring>

#include "platform/handover.h"
#include "renderer/win32_window.h"

int main(int argc, char** argv) {
  // Help is found at any position; other arguments are passed over without an error and the run
  // starts as usual.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ||
        std::strcmp(argv[i], "/?") == 0) {
      // The single %s takes the handover folder, whose temporary string lives until printf
      // returns. This text is a format string, so a literal percent sign added to it must be
      // doubled.
      std::printf(
          "Usage: Nivorelle.dll                 banknotes fall, fullscreen over every monitor,\n"
          "                                     until a character key is pressed\n"
          "       Nivorelle.dll --help | -h     this text\n"
          "\n"
          "Files, in %s:\n"
          "  Nivorelle.ini                  settings; in [Section]:\n"
          "    Num          banknotes on screen, 100 to 5000 (2000 when absent)\n"
          "    AllMonitors  1: the scene on every monitor (default); 0: the primary only\n"
          "    KeepAspect   0: the fixed 4:3 picture (default); 1: each monitor's shape\n"
          "    MaxFps       frames a second at most; absent: the refresh rate; 0: unpaced\n"
          "  Tavorine1.alo, Tavorine2.alo   front and back picture of the banknote (BMP)\n",
          nv::HandoverFolder().c_str());
      return 0;
    }
  }
  // Should this call return, main ends with status 0, as C++ defines for a main without a return
  // statement.
  nv::renderer::RunWin32();
}
