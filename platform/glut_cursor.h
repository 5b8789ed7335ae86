#pragma once
// The mouse cursor over the current GLUT window (ShowCursor's job for the
// renderer).

namespace nv::glut {

// One step down (show = false) or up (show = true) of a display counter that
// starts at 0; the cursor is hidden while the counter is below 0. Needs a
// current GLUT window. Returns the new counter.
int ShowCursor(bool show);

}  // namespace nv::glut
