#pragma once
// The settings dialog's zoom on Win32: the system's caption animation
// between a point and the window's rectangle.
#include <windows.h>

#include <cstdint>

namespace nv::launcher {

// Screen position of the pointer when the settings dialog loaded: where the
// opening zoom starts and the closing zoom ends.
extern int16_t ZoomPointX;
extern int16_t ZoomPointY;

// From the point (x, y) out to the window's rectangle.
void ZoomOpen(HWND window, int16_t x, int16_t y);
// From the window's rectangle back to the point (x, y).
void ZoomClose(HWND window, int16_t x, int16_t y);

}  // namespace nv::launcher
