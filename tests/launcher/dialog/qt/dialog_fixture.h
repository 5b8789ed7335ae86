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
#include "launcher/dialog/qt/cc_xp_button.h"
#include "launcher/dialog/qt/gfx_frame_x.h"
#include "launcher/dialog/qt/tavorine_p.h"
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

// Tavorine_P's controls, found by their object names as any outside tool
// would find them. A control that is not there throws, and so fails the
// test that asked.
struct Form {
  explicit Form(const QWidget& dialog) : dialog_(dialog) {
    using nv::launcher::BannerBox;
    using nv::launcher::ccXPButton;
    using nv::launcher::GFXFrameX;
    using nv::launcher::PressLabel;
    GFXFrameX1 = Find<GFXFrameX>("GFXFrameX1");
    Frame3 = Find<QGroupBox>("Frame3");
    Frame2 = Find<QGroupBox>("Frame2");
    for (int i = 0; i < 3; ++i) {
      Img_BGM[size_t(i)] = Find<PressLabel>("Img_BGM(" + std::to_string(i) + ")");
      lbl_BGM[size_t(i)] = Find<PressLabel>("lbl_BGM(" + std::to_string(i) + ")");
    }
    BGM_Repeat = Find<QComboBox>("BGM_Repeat");
    lbl[7] = Find<QLabel>("lbl(7)");
    lbl[14] = Find<QLabel>("lbl(14)");
    Cmd_File = Find<ccXPButton>("Cmd_File");
    HS_Num = Find<QScrollBar>("HS_Num");
    lbl_Num = Find<QLabel>("lbl_Num");
    Label1 = Find<QLabel>("Label1");
    lbl_Fname = Find<QLabel>("lbl_Fname");
    Cmd_Set = Find<ccXPButton>("Cmd_Set");
    Cmd_Can = Find<ccXPButton>("Cmd_Can");
    Pic_m[0] = Find<BannerBox>("Pic_m(0)");
    Pic_m[1] = Find<BannerBox>("Pic_m(1)");
    Timer1 = Find<QTimer>("Timer1");
  }

  nv::launcher::GFXFrameX* GFXFrameX1 = nullptr;
  QGroupBox* Frame3 = nullptr;
  QGroupBox* Frame2 = nullptr;
  std::array<nv::launcher::PressLabel*, 3> Img_BGM{};
  std::array<nv::launcher::PressLabel*, 3> lbl_BGM{};
  QComboBox* BGM_Repeat = nullptr;
  std::array<QLabel*, 15> lbl{};  // only lbl[7] and lbl[14] exist
  nv::launcher::ccXPButton* Cmd_File = nullptr;
  QScrollBar* HS_Num = nullptr;
  QLabel* lbl_Num = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lbl_Fname = nullptr;
  nv::launcher::ccXPButton* Cmd_Set = nullptr;
  nv::launcher::ccXPButton* Cmd_Can = nullptr;
  std::array<nv::launcher::BannerBox*, 2> Pic_m{};
  QTimer* Timer1 = nullptr;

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
    if (w && w->isVisible() && !w->inherits("nv::launcher::Tavorine_P")) {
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
