/*
 * Works out which parts of a window show the scene, using rectangles in root coordinates.
 * ViewportOf does the clipping and the flip to GL's upward rows; SceneViewports and HostMonitors
 * both build on it and treat an empty result as a monitor out of sight. No state is kept, so a
 * changed layout only needs the calls made again.
 */
#include "renderer/scene/monitors.h"

#include <algorithm>

namespace nv::renderer {

int PrimaryMonitor(const std::vector<Monitor>& monitors) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].primary) return int(i);
  }
  return monitors.empty() ? -1 : 0;
}

Viewport ViewportOf(const Rect& monitor, const Rect& window) {
  // A 3840 x 1080 window at 0,0 and a 1280 x 1024 monitor at 1920,0 overlap from 1920,0 to
  // 3200,1024. The viewport is then x 1920, y 1080 - 1024 = 56, size 1280 x 1024.
  const int left = std::max(monitor.x, window.x);
  const int top = std::max(monitor.y, window.y);
  const int right = std::min(monitor.x + monitor.width, window.x + window.width);
  const int bottom = std::min(monitor.y + monitor.height, window.y + window.height);
  // Edges that merely touch count as apart, so a returned viewport has either a positive size or
  // none.
  if (right <= left || bottom <= top) return {};
  // GL counts rows from the window's bottom edge.
  return {left - window.x, window.y + window.height - bottom, right - left, bottom - top};
}

std::vector<Viewport> SceneViewports(const std::vector<Monitor>& monitors, const Rect& window,
                                     bool allMonitors) {
  std::vector<Viewport> out;
  const int primary = PrimaryMonitor(monitors);
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (!allMonitors && int(i) != primary) continue;
    const Viewport v = ViewportOf(monitors[i].rect, window);
    if (v.width > 0 && v.height > 0) out.push_back(v);
  }
  return out;
}

std::vector<Monitor> HostMonitors(const std::vector<Monitor>& monitors, const Rect& window) {
  if (monitors.size() < 2) return {};
  int met = 0;
  bool coversOne = false;
  for (const Monitor& m : monitors) {
    const Viewport v = ViewportOf(m.rect, window);
    if (v.width <= 0 || v.height <= 0) continue;
    ++met;
    if (v.width == m.rect.width && v.height == m.rect.height) coversOne = true;
  }
  // The whole list goes back, including monitors the window misses; SceneViewports drops those
  // later.
  if (met > 1 || coversOne) return monitors;
  return {};
}

Rect Bounds(const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return {};
  // Starts from the first monitor, not from 0,0, which would stretch the bounds to an origin no
  // monitor may cover.
  int left = monitors[0].rect.x, top = monitors[0].rect.y;
  int right = left + monitors[0].rect.width, bottom = top + monitors[0].rect.height;
  for (const Monitor& m : monitors) {
    left = std::min(left, m.rect.x);
    top = std::min(top, m.rect.y);
    right = std::max(right, m.rect.x + m.rect.width);
    bottom = std::max(bottom, m.rect.y + m.rect.height);
  }
  return {left, top, right - left, bottom - top};
}

double SceneAspect(int width, int height, bool keepAspect) {
  if (!keepAspect || width <= 0 || height <= 0) return 1024.0 / 768.0;
  return double(width) / double(height);
}

}  // namespace nv::renderer
