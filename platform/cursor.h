#pragma once
// The mouse cursor over the renderer's window (ShowCursor's job): through
// the current GLUT window on Linux, the system's own counter on Windows.

namespace nv::cursor {

// One step down (show = false) or up (show = true) of a display counter that
// starts at 0; the cursor is hidden while the counter is below 0. On Linux
// it needs a current GLUT window. Returns the new counter.
int Show(bool show);

}  // namespace nv::cursor
