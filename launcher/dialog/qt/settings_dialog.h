#pragma once
// The settings dialog on Qt. Its controls keep their form names as object
// names ("HS_Num", "lbl(14)"): tests and other tools find them by those.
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

class RoundedButton;
class ShadowFrame;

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
  void Clear();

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

class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SettingsDialog(QWidget* parent = nullptr);
  ~SettingsDialog() override;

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
  // Each control's object name, its form name, follows it.
  ShadowFrame* panel_ = nullptr;                // GFXFrameX1: holds the two frames
  QGroupBox* musicFrame_ = nullptr;             // Frame3
  QGroupBox* countFrame_ = nullptr;             // Frame2
  std::array<PressLabel*, 3> musicMarks_{};     // Img_BGM(i): none, audio CD, file
  std::array<PressLabel*, 3> musicCaptions_{};  // lbl_BGM(i), pressable too
  QComboBox* repeatTrackBox_ = nullptr;         // BGM_Repeat: CD track, empty for none
  QLabel* repeatCaption_ = nullptr;             // lbl(14)
  RoundedButton* fileButton_ = nullptr;         // Cmd_File: "..."
  QScrollBar* countBar_ = nullptr;              // HS_Num
  QLabel* countLabel_ = nullptr;                // lbl_Num: "2000 notes"
  QLabel* countMeaning_ = nullptr;              // Label1
  QLabel* fileNameLabel_ = nullptr;             // lbl_Fname
  RoundedButton* okButton_ = nullptr;           // Cmd_Set: writes the settings and closes
  RoundedButton* cancelButton_ = nullptr;       // Cmd_Can
  std::array<BannerBox*, 2> bannerBoxes_{};     // Pic_m(0), Pic_m(1)
  QLabel* creditLine_ = nullptr;                // lbl(7)
  QTimer* bannerTimer_ = nullptr;               // Timer1: 100 ms
  std::array<QPixmap, 25> bannerFrames_;        // 1..24 (0 unused)
  std::array<QPixmap, 2> radioMarks_;           // 0 not chosen, 1 chosen

  int16_t bannerTick_ = 0;
  QString homePage_;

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
