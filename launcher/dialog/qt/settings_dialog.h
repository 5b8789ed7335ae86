#pragma once
// Tavorine_P, the settings dialog. Its controls keep their form names, as
// members and as object names (by which tests and other tools find them).
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>

#include "launcher/dialog/core/dialog_model.h"

class QComboBox;
class QGroupBox;
class QScrollBar;
class QTimer;

namespace nv::launcher {

class ccXPButton;
class GFXFrameX;

// Image or label that reports a press of any mouse button.
class PressLabel : public QLabel {
  Q_OBJECT
 public:
  explicit PressLabel(QWidget* parent = nullptr);

 signals:
  void pressed(Qt::MouseButton button);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// Picture box of the banner: black, borderless, taking its picture's size.
// Clearing it erases only what was drawn on it, never the picture it holds.
class BannerBox : public QWidget {
  Q_OBJECT
 public:
  explicit BannerBox(QWidget* parent = nullptr);
  void setPicture(const QPixmap& picture);
  QPixmap picture() const { return picture_; }
  void Cls();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
  bool pressed_ = false;
};

class Tavorine_P : public QDialog {
  Q_OBJECT
 public:
  explicit Tavorine_P(QWidget* parent = nullptr);
  ~Tavorine_P() override;

  // Handlers, public so that tests can run them without real waiting.
  void BannerStep();
  void MusicChoice(int i);
  void CountLabelUpdate();
  void FileChoice();
  // Steps 3 to 5 of the file choice. Refuses (with a message, changing
  // nothing) a path the settings file's code page cannot hold.
  bool TakeChosenFile(const QString& path);
  void Confirm();
  void OpenHomePage();

  // The window placement of the load, for the outer size it has now.
  void PlaceWindow();

  void done(int result) override;

 signals:
  // The file chooser is about to be shown (for tests to drive it).
  void fileDialogAboutToShow(QWidget* fileDialog);

 private:
  // Controls, by their form names: Cmd_ buttons, lbl_ labels, Img_ images,
  // Pic_ picture boxes, HS_ a horizontal scroll bar. Each has its name as
  // its object name too, an index in parentheses ("Img_BGM(1)", "lbl(14)").
  GFXFrameX* GFXFrameX1 = nullptr;       // the shadowed panel holding the frames
  QGroupBox* Frame3 = nullptr;           // "BGM": the music choice
  QGroupBox* Frame2 = nullptr;           // the bill count
  std::array<PressLabel*, 3> Img_BGM{};  // radio marks: none, audio CD, file
  std::array<PressLabel*, 3> lbl_BGM{};  // their captions, pressable too
  QComboBox* BGM_Repeat = nullptr;       // CD track to repeat, empty for none
  // Plain captions, indexed as on the form; only lbl[7] (the credit line)
  // and lbl[14] (the repeat track's caption beside BGM_Repeat) exist, the rest stay null.
  std::array<QLabel*, 15> lbl{};
  ccXPButton* Cmd_File = nullptr;     // "...": chooses the music file
  QScrollBar* HS_Num = nullptr;       // the bill count, 100 to 5000
  QLabel* lbl_Num = nullptr;          // the bill count as text, "2000 notes"
  QLabel* Label1 = nullptr;           // what the count means
  QLabel* lbl_Fname = nullptr;        // the music file's path
  ccXPButton* Cmd_Set = nullptr;      // writes the settings and closes
  ccXPButton* Cmd_Can = nullptr;      // closes without writing
  std::array<BannerBox*, 2> Pic_m{};  // left and right banner boxes
  QTimer* Timer1 = nullptr;           // the banner's 100 ms step
  std::array<QPixmap, 25> Pic_t;      // the banner's frames 1..24 (0 unused)
  std::array<QPixmap, 2> Img_Ra;      // radio pictures: 0 not chosen, 1 chosen

  // State.
  int16_t BannerTick = 0;
  QString HomePageAddress;

  void BuildControls();
  void Load();
  // The view's marks, enabled states and file name onto the controls.
  void ShowView();
  void ShowMarks(int chosen);
  void KeepOutOfTaskBar();

  dialog::DialogView view_;
  bool closing_ = false;
  QRect outerRect_;  // where the window will be, frame included
};

// Picture resources of the dialog.
QPixmap BannerFrame(int n);  // 1..24
QPixmap RadioMark(bool chosen);
QPixmap HandPointerPicture();
QPixmap DialogIcon();
// The captions' font at 9.75 points: for Japanese the gothic face with
// installed fallbacks, for Chinese a Simplified Chinese face, else the
// desktop's.
QFont DialogFont();

}  // namespace nv::launcher
