#pragma once
// The preview form Tavorine_R: the banknote's picture inside a host window
// of another process, for as long as that window lives.
#include <cstdint>

namespace nv::launcher {

// Embeds the preview into X window host. False when host names no window
// (the launcher then ends). Needs a QApplication.
bool StartPreview(uint32_t host);

}  // namespace nv::launcher
