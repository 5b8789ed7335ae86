#pragma once
// The end of a run by a key, on Linux: the picture goes at the press, but
// the keyboard stays ours until the key is up again, so that neither the
// key nor its autorepeat reaches the window that gets the focus next.
#include <X11/Xlib.h>

#include <cstdint>

namespace nv::renderer {

// The longest a key that ended the run is waited for.
inline constexpr int64_t kKeyHoldNs = 2'000'000'000;

// Tells whoever started us (the launcher reads our stdout) that the run is
// over: stdout closed, as at the process's end.
void AnnounceRunOver();

// X11, inside the key press that ends the run: the keyboard grabbed on the
// root (it stays ours with our window gone), the window unmapped, the run
// announced over; then WaitKeysUpX.
void HoldKeyboardX(Display* dpy, Window window);

// Until no key is down as the X server sees the keyboard, kKeyHoldNs at
// most; what comes meanwhile is dropped.
void WaitKeysUpX(Display* dpy);

}  // namespace nv::renderer
