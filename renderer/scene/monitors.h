#pragma once
// Where the scene goes: monitor rectangles of the X screen turned into GL
// viewports of the window that covers them. Pure arithmetic.
#include <vector>

namespace nv::renderer {

// In X terms: origin top left, y down.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Monitor {
  Rect rect;
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

// A GL viewport (and scissor box): origin bottom left of the window.
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Viewport&) const = default;
};

// The monitor that counts as primary: the one flagged so, else the first.
// -1 for an empty list.
int PrimaryMonitor(const std::vector<Monitor>& monitors);

// The part of a monitor that the window (both in root coordinates) shows,
// as a viewport of that window; empty (0 x 0) when they do not meet.
Viewport ViewportOf(const Rect& monitor, const Rect& window);

// One viewport per monitor the scene is drawn on, in monitor order: every
// monitor, or only the primary one; monitors outside the window are left out.
std::vector<Viewport> SceneViewports(const std::vector<Monitor>& monitors, const Rect& window,
                                     bool allMonitors);

// The monitors a window someone else owns (a host's) divides into views:
// all of them when it covers a whole monitor or meets more than one, else
// none (a preview inside one monitor, a window off every monitor, a screen
// of one monitor), and then the scene goes over the whole window.
std::vector<Monitor> HostMonitors(const std::vector<Monitor>& monitors, const Rect& window);

// The smallest rectangle holding every monitor (the screen they make up).
Rect Bounds(const std::vector<Monitor>& monitors);

// Projection aspect for a viewport: the fixed 4:3 of the scene, or with
// keepAspect the viewport's own width over height (4:3 when it is empty).
double SceneAspect(int width, int height, bool keepAspect);

}  // namespace nv::renderer
