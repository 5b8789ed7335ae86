#pragma once
// The end of a run by a key on X11 (see run_end.h).
#include <X11/Xlib.h>

#include "renderer/scene/run_end.h"

namespace nv::renderer {

// X11, inside the key press that ends the run: the keyboard grabbed on the
// root (it stays ours with our window gone), the window unmapped, the run
// announced over; then WaitKeysUpX.
void HoldKeyboardX(Display* dpy, Window window);

// Until no key is down as the X server sees the keyboard, kKeyHoldNs at
// most; what comes meanwhile is dropped.
void WaitKeysUpX(Display* dpy);

}  // namespace nv::renderer
