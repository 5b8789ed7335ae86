// Qt's own file chooser inside the settings dialog: in Japanese like the
// rest of the dialog, and leaving no settings of its own behind.
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/dialog/qt/rounded_button.h"
#include "tests/launcher/dialog/qt/dialog_fixture.h"
#include "tests/support/nvtest.h"

using nv::launcher::SettingsDialog;
using nvdlgtest::DialogTest;
using nvdlgtest::Form;

namespace {

// Every file below dir whose name starts with prefix.
std::vector<std::string> Found(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
  return found;
}

}  // namespace

TEST_F(DialogTest, FileChooserSpeaksJapaneseAndSavesNoStateOfItsOwn) {
  nv::launcher::BgmMode = 2;
  auto d = std::make_unique<SettingsDialog>();
  const Form f(*d);
  f.bannerTimer->stop();
  QString lookIn, cancel;
  for (int round = 0; round < 2; ++round) {  // the second one would read saved state
    QObject::connect(
        d.get(), &SettingsDialog::fileDialogAboutToShow, d.get(),
        [&](QWidget* w) {
          auto* chooser = qobject_cast<QFileDialog*>(w);
          ASSERT_NE(chooser, nullptr);
          nvdlgtest::WhenModalShows([&, chooser](QWidget*) {
            if (auto* l = chooser->findChild<QLabel*>(QStringLiteral("lookInLabel")))
              lookIn = l->text();
            for (auto* b : chooser->findChildren<QPushButton*>())
              if (b->text().contains(u'ャ') || b->text().contains(QStringLiteral("Cancel")))
                cancel = b->text();
            chooser->reject();
          });
        },
        Qt::SingleShotConnection);
    QTest::mouseClick(f.fileButton, Qt::LeftButton);
  }
  EXPECT_FALSE(lookIn.isEmpty());
  EXPECT_NE(lookIn, QStringLiteral("Look in:"));
  EXPECT_TRUE(std::any_of(lookIn.begin(), lookIn.end(), [](QChar c) { return c.unicode() > 0x3000; }))
      << lookIn.toStdString();
  EXPECT_EQ(cancel, QStringLiteral("キャンセル"));
  d.reset();
  // The home and the config folder of this world, and anything else in it.
  EXPECT_EQ(Found(nvtest::TmpDir(), "QtProject"), std::vector<std::string>{});
}
