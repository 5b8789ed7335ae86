#pragma once
// The renderer's own fullscreen window (GLUT), over every monitor.
#include <vector>

#include "renderer/monitors.h"

namespace nv::renderer {

// Today's run: a window titled "Tavorine_VC" over every monitor, frames
// until a character key. argc and argv go to glutInit. Does not return.
[[noreturn]] void RunStandalone(int argc, char** argv, std::vector<Monitor> monitors,
                                double refreshHz);

}  // namespace nv::renderer
