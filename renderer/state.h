#pragma once
// The renderer's simulation state as a whole.

namespace nv::renderer {

// Everything the simulation keeps between calls back to how the program
// starts: the random source at its first value, the bill pool zero-filled,
// BillCount 2000, the drift bank zero. The renderer itself never calls this.
void ResetState();

}  // namespace nv::renderer
