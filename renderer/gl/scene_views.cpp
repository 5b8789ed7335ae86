/*
 * Chooses between one scene over the whole window and one per monitor view. With several monitors,
 * Resize or Moved must run before Draw, since views_ starts empty.
 */
#include "renderer/gl/scene_views.h"

#include <GL/gl.h>

#include <utility>

namespace nv::renderer {

SceneViews::SceneViews(std::vector<Monitor> monitors, Locate locate)
    : monitors_(std::move(monitors)), locate_(std::move(locate)) {}

void SceneViews::Resize(const DisplayOptions& options, int width, int height) {
  glViewport(0, 0, width, height);
  width_ = width;
  height_ = height;
  // Moved reads width_ and height_, so they are stored first. With several monitors the projection
  // is left to RenderFrameOn, which sets it per view under keepAspect.
  if (spansMonitors()) {
    Moved(options);
  } else if (options.keepAspect) {
    SetProjection(SceneAspect(width, height, true));
  }
}

void SceneViews::Moved(const DisplayOptions& options) {
  if (!spansMonitors()) return;
  views_ = SceneViewports(monitors_, locate_(width_, height_), options.allMonitors);
}

void SceneViews::Draw(Scene& scene) const {
  if (spansMonitors()) {
    RenderFrameOn(scene, views_, width_, height_, scene.Options.keepAspect);
  } else {
    RenderFrame(scene);
  }
}

}  // namespace nv::renderer
