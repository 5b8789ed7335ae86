#pragma once
// ccXPButton: a push button with a themed look of its own: rounded face with
// a soft gradient, warm rim while the pointer is over it, pressed face while
// held, and a muted look when disabled. Caption, font, enabled state and the
// click signal are QPushButton's.
#include <QPushButton>

namespace nv::launcher {

class ccXPButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ccXPButton(const QString& caption, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hot_ = false;
};

}  // namespace nv::launcher
