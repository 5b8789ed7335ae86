#include "launcher/dialog/win32/zoom_win32.h"

namespace nv::launcher {

int16_t ZoomPointX = 0;
int16_t ZoomPointY = 0;

namespace {

RECT PointRect(int16_t x, int16_t y) { return RECT{x, y, x, y}; }

}  // namespace

void ZoomOpen(HWND window, int16_t x, int16_t y) {
  RECT to{};
  if (!window || !GetWindowRect(window, &to)) return;
  const RECT from = PointRect(x, y);
  DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

void ZoomClose(HWND window, int16_t x, int16_t y) {
  RECT from{};
  if (!window || !GetWindowRect(window, &from)) return;
  const RECT to = PointRect(x, y);
  DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
}

}  // namespace nv::launcher
