#pragma once
// Shared set-up for the settings dialog tests: one QApplication for the
// process, the hand-over folder of the test's private world, and the
// settings variables put to known values before each dialog loads.
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "launcher/core/settings.h"
#include "launcher/dialog/qt/rounded_button.h"
#include "launcher/dialog/qt/shadow_frame.h"
#include "launcher/dialog/qt/settings_dialog.h"
#include "platform/codepage.h"
#include "platform/handover.h"
#include "tests/support/nvtest.h"
#include "tests/support/test_world.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#ifndef NV_DLG_PLATFORM
#define NV_DLG_PLATFORM "offscreen"
#endif

namespace nvdlgtest {

inline QApplication* App(const char* platform) {
  if (!qApp) {
    if (platform) qputenv("QT_QPA_PLATFORM", platform);
    static int argc = 1;
    static char name[] = "nv_dialog_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return qobject_cast<QApplication*>(qApp);
}

// Text in the settings file's code page.
inline std::string Cp932(const QString& s) {
  auto b = nv::Utf8ToCp932(s.toStdString());
  return b ? *b : std::string();
}

inline std::string SettingsPath() { return nv::launcher::SettingsFilePath(); }

inline std::string TmpDir() { return nvtest::WorldDir(); }

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App(NV_DLG_PLATFORM);
    ASSERT_TRUE(nv::CreateHandoverFolder());
    nv::launcher::ResetSettings();
    nv::launcher::BillCount = 2000;
    nv::launcher::BgmFolder = TmpDir();
  }
};

// SettingsDialog's controls, found by their object names as any outside tool
// would find them. A control that is not there throws, and so fails the
// test that asked.
struct Form {
  explicit Form(const QWidget& dialog) : dialog_(dialog) {
    using nv::launcher::BannerBox;
    using nv::launcher::PressLabel;
    using nv::launcher::RoundedButton;
    using nv::launcher::ShadowFrame;
    panel = Find<ShadowFrame>("GFXFrameX1");
    musicFrame = Find<QGroupBox>("Frame3");
    countFrame = Find<QGroupBox>("Frame2");
    for (int i = 0; i < 3; ++i) {
      musicMarks[size_t(i)] = Find<PressLabel>("Img_BGM(" + std::to_string(i) + ")");
      musicCaptions[size_t(i)] = Find<PressLabel>("lbl_BGM(" + std::to_string(i) + ")");
    }
    repeatTrackBox = Find<QComboBox>("BGM_Repeat");
    creditLine = Find<QLabel>("lbl(7)");
    repeatCaption = Find<QLabel>("lbl(14)");
    fileButton = Find<RoundedButton>("Cmd_File");
    countBar = Find<QScrollBar>("HS_Num");
    countLabel = Find<QLabel>("lbl_Num");
    countMeaning = Find<QLabel>("Label1");
    fileNameLabel = Find<QLabel>("lbl_Fname");
    okButton = Find<RoundedButton>("Cmd_Set");
    cancelButton = Find<RoundedButton>("Cmd_Can");
    bannerBoxes[0] = Find<BannerBox>("Pic_m(0)");
    bannerBoxes[1] = Find<BannerBox>("Pic_m(1)");
    bannerTimer = Find<QTimer>("Timer1");
  }

  nv::launcher::ShadowFrame* panel = nullptr;
  QGroupBox* musicFrame = nullptr;
  QGroupBox* countFrame = nullptr;
  std::array<nv::launcher::PressLabel*, 3> musicMarks{};
  std::array<nv::launcher::PressLabel*, 3> musicCaptions{};
  QComboBox* repeatTrackBox = nullptr;
  QLabel* repeatCaption = nullptr;
  nv::launcher::RoundedButton* fileButton = nullptr;
  QScrollBar* countBar = nullptr;
  QLabel* countLabel = nullptr;
  QLabel* countMeaning = nullptr;
  QLabel* fileNameLabel = nullptr;
  nv::launcher::RoundedButton* okButton = nullptr;
  nv::launcher::RoundedButton* cancelButton = nullptr;
  std::array<nv::launcher::BannerBox*, 2> bannerBoxes{};
  QLabel* creditLine = nullptr;
  QTimer* bannerTimer = nullptr;

 private:
  template <class T>
  T* Find(const std::string& name) const {
    T* found = dialog_.findChild<T*>(QString::fromStdString(name));
    if (!found) throw std::runtime_error("the dialog has no control " + name);
    return found;
  }

  const QWidget& dialog_;
};

// Polls ok every 20 ms until it holds; false once timeoutMs have passed.
inline bool PollUntil(const std::function<bool()>& ok, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    if (ok()) return true;
    if (waited >= timeoutMs) return false;
    nvtest::SleepMs(20);
  }
}

// Runs act on the active modal window (a message box or chooser) once one shows.
inline void WhenModalShows(std::function<void(QWidget*)> act, int triesLeft = 400) {
  QTimer::singleShot(10, qApp, [act = std::move(act), triesLeft]() mutable {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible() && !w->inherits("nv::launcher::SettingsDialog")) {
      act(w);
    } else if (triesLeft > 0) {
      WhenModalShows(std::move(act), triesLeft - 1);
    }
  });
}

// Closes the next modal window once it shows; *text gets its words when it
// is a message box.
inline void CloseNextModal(QString* text) {
  WhenModalShows([text](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) *text = box->text();
    w->close();
  });
}

}  // namespace nvdlgtest
