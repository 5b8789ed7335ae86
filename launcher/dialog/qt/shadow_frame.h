#pragma once
// A framed panel that casts a drop shadow to its lower right.
// The panel takes the widget's rectangle less the shadow depth; children are
// placed relative to the widget's top-left corner as usual.
#include <QFrame>

namespace nv::launcher {

class ShadowFrame : public QFrame {
  Q_OBJECT
  Q_PROPERTY(int shadowDepth READ shadowDepth WRITE setShadowDepth)
 public:
  explicit ShadowFrame(QWidget* parent = nullptr);
  int shadowDepth() const { return depth_; }
  void setShadowDepth(int depth);
  // The panel's own rectangle, without the shadow.
  QRect panelRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int depth_ = 7;
};

}  // namespace nv::launcher
