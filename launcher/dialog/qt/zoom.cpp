#include "launcher/dialog/qt/zoom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QRegion>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace nv::launcher {

int16_t ZoomPointX = 0;
int16_t ZoomPointY = 0;

namespace {

constexpr int kFrames = 12;
constexpr int kLine = 2;

QRect PointRect(int16_t x, int16_t y) { return QRect(QPoint(x, y), QSize(0, 0)); }

int Lerp(int a, int b, double t) { return int(std::lround(a + (b - a) * t)); }

bool HasRealScreen() {
  const QString p = QGuiApplication::platformName();
  // Under Wayland a client cannot place a window of its own on the screen.
  return !p.isEmpty() && p != QLatin1String("offscreen") && p != QLatin1String("minimal") &&
         !p.startsWith(QLatin1String("wayland"));
}

}  // namespace

std::vector<QRect> ZoomSteps(const QRect& from, const QRect& to, int steps) {
  std::vector<QRect> out;
  if (steps < 1) steps = 1;
  out.reserve(size_t(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double t = double(i) / steps;
    const int l = Lerp(from.left(), to.left(), t);
    const int tp = Lerp(from.top(), to.top(), t);
    const int w = Lerp(from.width(), to.width(), t);
    const int h = Lerp(from.height(), to.height(), t);
    out.emplace_back(l, tp, w, h);
  }
  return out;
}

void AnimateRects(const QRect& from, const QRect& to, int durationMs) {
  if (!qApp || !HasRealScreen()) return;
  QWidget outline(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowTransparentForInput);
  outline.setAttribute(Qt::WA_ShowWithoutActivating);
  outline.setAttribute(Qt::WA_TransparentForMouseEvents);
  outline.setAutoFillBackground(true);
  QPalette pal = outline.palette();
  pal.setColor(QPalette::Window, QColor(40, 40, 40));
  outline.setPalette(pal);

  const std::vector<QRect> steps = ZoomSteps(from, to, kFrames);
  const int perFrame = std::max(1, durationMs / kFrames);
  QElapsedTimer clock;
  clock.start();
  for (size_t i = 0; i < steps.size(); ++i) {
    // A point has no outline to draw; start from a few pixels.
    QRect r = steps[i];
    if (r.width() < kLine * 2 + 1) r.setWidth(kLine * 2 + 1);
    if (r.height() < kLine * 2 + 1) r.setHeight(kLine * 2 + 1);
    outline.setGeometry(r);
    const QRect local(QPoint(0, 0), r.size());
    outline.setMask(QRegion(local) - QRegion(local.adjusted(kLine, kLine, -kLine, -kLine)));
    if (!outline.isVisible()) outline.show();
    outline.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const qint64 due = qint64(i + 1) * perFrame;
    const qint64 left = due - clock.elapsed();
    if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
  }
  outline.hide();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ZoomOpen(QWidget* window, int16_t x, int16_t y, const QRect& outer) {
  if (!window) return;
  AnimateRects(PointRect(x, y), outer.isValid() ? outer : window->frameGeometry());
}

void ZoomClose(QWidget* window, int16_t x, int16_t y) {
  if (!window) return;
  AnimateRects(window->frameGeometry(), PointRect(x, y));
}

}  // namespace nv::launcher
