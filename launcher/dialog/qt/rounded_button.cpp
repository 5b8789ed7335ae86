#include "launcher/dialog/qt/rounded_button.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace nv::launcher {

RoundedButton::RoundedButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {
  // The dialog has no default button; Enter acts only on the focused one.
  setAutoDefault(false);
  setAttribute(Qt::WA_Hover);
}

void RoundedButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QPushButton::enterEvent(event);
}

void RoundedButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QPushButton::leaveEvent(event);
}

void RoundedButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
    animateClick();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void RoundedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath face;
  face.addRoundedRect(r, 3, 3);

  const bool enabled = isEnabled();
  const bool down = isDown();
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  if (!enabled) {
    g.setColorAt(0, QColor(245, 244, 234));
    g.setColorAt(1, QColor(236, 235, 225));
  } else if (down) {
    g.setColorAt(0, QColor(226, 225, 216));
    g.setColorAt(1, QColor(238, 237, 229));
  } else {
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(0.85, QColor(238, 237, 230));
    g.setColorAt(1, QColor(214, 208, 197));
  }
  p.fillPath(face, g);

  if (enabled && hovered_ && !down) {
    QPainterPath rim;
    rim.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    p.setPen(QPen(QColor(248, 179, 48), 2));
    p.drawPath(rim);
  } else if (enabled && hasFocus() && !down) {
    QPainterPath rim;
    rim.addRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    p.setPen(QPen(QColor(125, 162, 206), 2));
    p.drawPath(rim);
  }
  p.setPen(QPen(enabled ? QColor(0, 60, 116) : QColor(201, 199, 186), 1));
  p.drawPath(face);

  p.setRenderHint(QPainter::Antialiasing, false);
  p.setFont(font());
  p.setPen(enabled ? QColor(0, 0, 0) : QColor(161, 161, 146));
  QRect textRect = rect();
  if (down) textRect.translate(1, 1);
  p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
  if (hasFocus() && enabled) {
    p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(3, 3, -4, -4));
  }
}

}  // namespace nv::launcher
