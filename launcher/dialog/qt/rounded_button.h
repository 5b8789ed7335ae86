#pragma once
// A push button with a look of its own: a rounded face with a soft
// gradient, a warm rim while the pointer is over it, a pressed face while
// held, a muted look when disabled. Caption, font, enabled state and the
// click signal are QPushButton's.
#include <QPushButton>

namespace nv::launcher {

class RoundedButton : public QPushButton {
  Q_OBJECT
 public:
  explicit RoundedButton(const QString& caption, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};

}  // namespace nv::launcher
