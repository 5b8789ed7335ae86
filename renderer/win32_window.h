#pragma once
// The renderer's own fullscreen window on Windows (Win32 + WGL): what GLUT
// gives it on Linux.

namespace nv::renderer {

// The run: a window titled "Tavorine_VC" over the screen (every monitor),
// frames until a character key, then exit status 0. On a failure to make
// the window or its GL context, one line on stderr and exit status 1.
// Does not return.
[[noreturn]] void RunWin32();

}  // namespace nv::renderer
