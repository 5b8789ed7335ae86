#pragma once
// The end of a run by a key, on either window system: the picture goes at
// the press, but the keyboard stays ours until the key is up again, so that
// neither the key nor its autorepeat reaches the window that gets the focus
// next.
#include <cstdint>

namespace nv::renderer {

// The longest a key that ended the run is waited for.
inline constexpr int64_t kKeyHoldNs = 2'000'000'000;

// Tells whoever started us (the launcher reads our stdout) that the run is
// over: stdout closed, as at the process's end.
void AnnounceRunOver();

}  // namespace nv::renderer
