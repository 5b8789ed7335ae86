#pragma once
// The mouse cursor over the renderer's window.

namespace nv::renderer {

// One step down (show = false) or up (show = true) of the system's display
// counter; the cursor is hidden while it is below 0. Returns the new counter.
int ShowWindowsCursor(bool show);

}  // namespace nv::renderer
