#pragma once
// The mouse cursor over the GLUT window, counted as Windows' ShowCursor
// counts it.

namespace nv::renderer {

// One step down (show = false) or up (show = true) of a display counter that
// starts at 0; the cursor is hidden while the counter is below 0. Needs a
// current GLUT window. Returns the new counter.
int ShowGlutCursor(bool show);

}  // namespace nv::renderer
