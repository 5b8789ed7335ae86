#pragma once
// The renderer's own fullscreen window on Windows (Win32 + WGL): what GLUT
// gives it on Linux.
#include "renderer/gl/renderer.h"

namespace nv::renderer {

// The run: a window titled "Tavorine_VC" over the screen (every monitor),
// frames of scene until a character key, then exit status 0. On a failure
// to make the window or its GL context, one line on stderr and exit status
// 1. Does not return.
[[noreturn]] void RunWin32(Scene& scene);

}  // namespace nv::renderer
