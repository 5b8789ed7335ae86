#include "launcher/dialog/qt/shadow_frame.h"

#include <QPainter>
#include <algorithm>

namespace nv::launcher {

ShadowFrame::ShadowFrame(QWidget* parent) : QFrame(parent) {}

void ShadowFrame::setShadowDepth(int depth) {
  depth_ = std::max(0, depth);
  update();
}

QRect ShadowFrame::panelRect() const {
  return QRect(0, 0, std::max(0, width() - depth_), std::max(0, height() - depth_));
}

void ShadowFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect panel = panelRect();
  // The shadow: copies of the panel shifted by 1..depth pixels in faint
  // black, so a pixel d pixels beyond the edge gets depth - d layers and the
  // shadow fades outwards without needing a compositor.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 22));
  for (int k = 1; k <= depth_; ++k) p.drawRect(panel.translated(k, k));
  p.setBrush(QColor(246, 246, 244));
  p.setPen(QColor(128, 128, 128));
  p.drawRect(panel.adjusted(0, 0, -1, -1));
  p.setPen(QColor(255, 255, 255));
  p.drawLine(panel.left() + 1, panel.top() + 1, panel.right() - 1, panel.top() + 1);
  p.drawLine(panel.left() + 1, panel.top() + 1, panel.left() + 1, panel.bottom() - 1);
}

}  // namespace nv::launcher
