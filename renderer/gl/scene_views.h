#pragma once
// Where a window shows the scene, the same for every window system: over
// the whole window, or, when the window covers several monitors, once on
// each (or on the primary one only). Needs the renderer's GL context.
#include <functional>
#include <vector>

#include "renderer/scene/monitors.h"
#include "renderer/gl/renderer.h"

namespace nv::renderer {

class SceneViews {
 public:
  // The window's client area on the screen, in X terms (origin top left).
  using Locate = std::function<Rect(int width, int height)>;

  // The scene over the whole window, whatever the monitors.
  SceneViews() = default;
  // With more than one monitor, a scene on each that the window shows;
  // locate tells where the window lies then.
  SceneViews(std::vector<Monitor> monitors, Locate locate);

  const std::vector<Monitor>& monitors() const { return monitors_; }
  bool spansMonitors() const { return monitors_.size() > 1; }

  // The window's size changed: the viewport over all of it, then either
  // the views (where the monitors lie in it now) or the projection for its
  // shape.
  void Resize(const DisplayOptions& options, int width, int height);

  // The window moved: the monitors lie elsewhere in it.
  void Moved(const DisplayOptions& options);

  // One frame into the views (the clock read before, the swap after).
  void Draw(Scene& scene) const;

 private:
  std::vector<Monitor> monitors_;
  Locate locate_;
  std::vector<Viewport> views_;
  int width_ = 0, height_ = 0;
};

}  // namespace nv::renderer
