#pragma once
// The renderer's own fullscreen window (GLUT), over every monitor.
#include <vector>

#include "renderer/scene/monitors.h"
#include "renderer/gl/renderer.h"

namespace nv::renderer {

// Today's run: a window titled "Tavorine_VC" over every monitor, frames of
// scene until a character key. argc and argv go to glutInit. Does not return.
[[noreturn]] void RunStandalone(Scene& scene, int argc, char** argv, std::vector<Monitor> monitors,
                                double refreshHz);

}  // namespace nv::renderer
