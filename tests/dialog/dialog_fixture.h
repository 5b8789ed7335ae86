#pragma once
// Shared set-up for the settings dialog tests: one QApplication for the
// process, the hand-over folder of the test's private world, and the
// settings variables put to known values before each dialog loads.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "launcher/core/settings.h"
#include "launcher/dialog/qt/tavorine_p.h"
#include "platform/codepage.h"
#include "platform/handover.h"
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
