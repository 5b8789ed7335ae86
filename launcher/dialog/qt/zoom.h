#pragma once
// The zoom effect: an outline rectangle that travels between a point and a
// window's rectangle, drawn as a small shaped top-level window so that it
// shows without a compositor.
#include <QRect>
#include <cstdint>
#include <vector>

class QWidget;

namespace nv::launcher {

// Screen position of the pointer when the settings dialog loaded: where the
// opening zoom starts and the closing zoom ends.
extern int16_t ZoomPointX;
extern int16_t ZoomPointY;

// From the point (x, y) out to the window's rectangle; `outer` stands in for
// it when given (a window not shown yet does not know its frame).
void ZoomOpen(QWidget* window, int16_t x, int16_t y, const QRect& outer = QRect());
// From the window's rectangle back to the point (x, y).
void ZoomClose(QWidget* window, int16_t x, int16_t y);

// The rectangles the outline passes through, from `from` to `to` inclusive.
std::vector<QRect> ZoomSteps(const QRect& from, const QRect& to, int steps);

// Draws the outline moving from `from` to `to` over about durationMs; returns
// when it has finished. Does nothing on platforms without a real screen.
void AnimateRects(const QRect& from, const QRect& to, int durationMs = 200);

}  // namespace nv::launcher
