#pragma once
// For tests and benchmarks inside the --sway world: shots of one output
// (grim) and what they show, sway's own process, the renderer started on
// Wayland.
#include <string>
#include <vector>

#include "tests/support/nvtest.h"

namespace nvtest::sway {

// One output's picture as sway shows it now (grim -o); empty (0 x 0) when
// grim could not take it.
Image Shot(const std::string& output);

// What a shot holds: the scene's black background over most of it, lit
// bills in each quarter, and none of the bar's magenta (the world's bar is
// #ff00ff, a colour the scene never shows).
struct Look {
  double black = 0;     // share of pure black pixels
  int litQuarters = 0;  // quarters with lit pixels, 0 to 4
  long magenta = 0;     // pixels of the bar's colour
  bool scene() const { return black > 0.3 && litQuarters == 4 && magenta == 0; }
};
Look LookAt(const Image& shot);

// Polls shots of output until one shows a scene (a new layer surface takes
// over a second to appear); false after timeoutMs.
bool WaitForScene(const std::string& output, int timeoutMs);

// Polls until a shot shows no scene (a surface gone); false after timeoutMs.
bool WaitForNoScene(const std::string& output, int timeoutMs);

// sway's process id, from its IPC socket's name; 0 when unknown.
int SwayPid();

// Runs swaymsg with these arguments; its status.
int SwayMsg(const std::string& args);

// The renderer started natively, with these extra arguments and
// environment entries; its output in the world's folder.
Proc StartRenderer(const std::vector<std::string>& args = {},
                   const std::vector<std::string>& env = {});

// A sway nested in the world's (WLR_BACKENDS=wayland): its outputs WL-1,
// WL-2, ... are windows of the outer sway, so closing such a window really
// removes the output, which sway 1.7's headless outputs never do ("output
// X disable" answers success and keeps it). While it lives, WAYLAND_DISPLAY
// and SWAYSOCK name it (the functions above then look at it); the outer's
// come back when it goes. Run as the world's sway user when the tests run
// as root (sway refuses root).
class NestedSway {
 public:
  explicit NestedSway(int outputs);
  ~NestedSway();
  NestedSway(const NestedSway&) = delete;
  NestedSway& operator=(const NestedSway&) = delete;

  // Empty once it answers with its outputs, else what went wrong.
  const std::string& problem() const { return problem_; }
  // The names of its active outputs now, as it lists them.
  std::vector<std::string> Outputs() const;
  // Closes the outer window that is this output; its status.
  int CloseOutput(const std::string& output) const;

 private:
  Proc sway_;
  std::string problem_, outerDisplay_, outerSock_;
};

}  // namespace nvtest::sway
