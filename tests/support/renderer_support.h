#pragma once
// Shared by the hosted, monitor and pacing tests of the renderer: the
// program with the frame probe preloaded, its read-back frames, pixel
// counts, a settings file, an X server of a test's own, and a crashed
// window manager's left-over.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/nvtest.h"

namespace nvtest {

std::string RendererPath();

// Settings file lines after "[Section]" (CRLF added).
void WriteRendererSettings(const std::vector<std::string>& lines);

// The renderer with extra arguments and the probe preloaded, frames read
// back into dir (NV_PROBE_GRAB=grab, NV_PROBE_FPS=fps when not empty).
Proc SpawnRenderer(const std::vector<std::string>& args, const std::string& dir,
                   const std::string& grab = "", const std::string& fps = "",
                   const std::vector<std::string>& env = {});

// A P6 file as the probe writes it; empty when unreadable.
Image ReadPpm(const std::string& path);

// Pixels bright enough to be a bill, in the rectangle (whole image: w = 0).
long LitPixels(const Image& img, int x = 0, int y = 0, int w = 0, int h = 0);

// How the root comes to name a window-manager check window that is gone: a
// window set up as one and destroyed, or a manager of the test's own
// (openbox, replacing any that runs) killed with SIGKILL.
enum class StaleWm { DestroyedWindow, CrashedManager };

// Leaves the root's _NET_SUPPORTING_WM_CHECK naming a window that no longer
// exists; true once it does.
bool LeaveStaleWmCheck(StaleWm how);

// Pixels where the left and the right half of the picture (each w x h,
// side by side) differ by more than a little.
long HalvesDiffer(const Image& img, int w, int h);

// A private Xvfb beside the test's own, for worlds envwrap does not make
// (no GLX) or a server to kill.
class PrivateXvfb {
 public:
  explicit PrivateXvfb(const std::vector<std::string>& extraArgs);
  ~PrivateXvfb();
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace nvtest
