#pragma once
// The mouse pointer over the whole screen (ShowCursor's job for the launcher).
// Hidden through XFixes on the root window; the server shows it again by
// itself should this process die.

namespace nv::x11 {

// One step down (show = false) or up (show = true) of a display counter, as
// the platform's pointer counter works: hidden while the counter is below 0.
// Returns the new counter.
int ShowPointer(bool show);

}  // namespace nv::x11
