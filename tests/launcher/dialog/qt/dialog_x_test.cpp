// The settings dialog on a real X server: its window as other programs see
// it, the zoom outline on screen, the home page through the desktop's
// opener, and the real launcher refusing a run while the dialog is open.
#include <QTest>

#include <memory>

#include "launcher/dialog/core/dialog_logic.h"
#include "launcher/dialog/qt/rounded_button.h"
#include "launcher/dialog/qt/zoom.h"
#include "tests/launcher/dialog/qt/dialog_fixture.h"
#include "tests/support/nvtest.h"

using namespace nvdlgtest;
using namespace nv::launcher;

namespace {

// OutlineOnScreen compares this with red, green and blue exactly, so anything else on the screen
// painted (40, 40, 40) would be counted as outline.
constexpr uint8_t kOutline = 40;  // the zoom outline's grey

// One sample of the screen. With no outline visible, pixels stays 0 and box stays a null
// rectangle.
struct Seen {
  int pixels = 0;
  QRect box;
};

// Pixels of the outline's colour on the whole screen, and where they lie.
Seen OutlineOnScreen() {
  const nvtest::Image img = nvtest::Grab(0);
  Seen s;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      if (p[0] == kOutline && p[1] == kOutline && p[2] == kOutline) {
        ++s.pixels;
        // Uniting with a null QRect gives the other rectangle, so the first hit sets the box and
        // later ones stretch it: hits at (30, 20) and (34, 24) give a 5 by 5 box.
        s.box |= QRect(x, y, 1, 1);
      }
    }
  return s;
}

// Error output goes into the same file, so a failed call shows its reason in the assertion
// messages that print the result. Each call overwrites the file of the one before.
std::string Xprop(unsigned long window, const std::string& what) {
  const std::string out = TmpDir() + "/xprop.txt";
  nvtest::Sh("xprop -id " + std::to_string(window) + " " + what + " >'" + out + "' 2>&1");
  return nvtest::ReadFile(out);
}

}  // namespace

TEST_F(DialogTest, WindowAsOtherProgramsSeeIt) {
  auto d = std::make_unique<SettingsDialog>();
  const Form f(*d);
  d->show();
  const unsigned long id = nvtest::WaitForWindow(nv::kDialogWindowTitle, 10000);
  ASSERT_NE(id, 0u);
  // The window was found by its title alone; this ties it to the dialog made here.
  EXPECT_EQ(id, d->winId());
  const std::string state = Xprop(id, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  const std::string hints = Xprop(id, "WM_NORMAL_HINTS");
  // Equal minimum and maximum sizes are what tells a window manager that the window cannot be
  // resized.
  EXPECT_NE(hints.find("minimum size: 547 by 260"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 547 by 260"), std::string::npos) << hints;
  EXPECT_NE(Xprop(id, "_NET_WM_ICON").find("Icon ("), std::string::npos);

  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  // Stopped before the wait below, so that no banner frame is painted over the black box checked
  // further down.
  f.bannerTimer->stop();
  QTest::qWait(200);
  QCoreApplication::processEvents();
  const nvtest::Image shot = nvtest::Grab(id);
  ASSERT_EQ(shot.width, 547);
  auto at = [&](int x, int y) {
    const uint8_t* p = shot.At(x, y);
    return QColor(p[0], p[1], p[2]);
  };
  EXPECT_EQ(at(4, 4), QColor(224, 224, 224)) << "window face";
  EXPECT_EQ(at(12 + 3, 196 + 3), QColor(0, 0, 0)) << "banner box before its first frame";
  // The shadow under the panel's lower right edge is darker than the face.
  const QRect panel = QRect(12, 12, 529 - 7, 181 - 7);
  // The panel's face is 522 by 174 at (12, 12), so its last column is 533 and its last row 185.
  // The probes at x = 536 and y = 188 fall in the 7 pixel strip left for the shadow.
  EXPECT_LT(at(panel.right() + 3, panel.center().y()).lightness(), 224);
  EXPECT_LT(at(panel.center().x(), panel.bottom() + 3).lightness(), 224);
  f.cancelButton->click();
  EXPECT_TRUE(nvtest::WaitForNoWindow(nv::kDialogWindowTitle, 10000));
}

TEST_F(DialogTest, ZoomOutlineRunsBetweenPointerAndWindowOnScreen) {
  // The pointer must be in place before the dialog is built, because the constructor reads it as
  // the zoom's starting point.
  QCursor::setPos(30, 20);
  ASSERT_TRUE(QTest::qWaitFor([] { return QCursor::pos() == QPoint(30, 20); }, 5000));

  // Samples taken while the opening zoom plays inside the dialog's load.
  std::vector<Seen> during;
  // The timer runs on this thread, so it fires only when events are processed during the
  // constructor or the click further down.
  QTimer sampler;
  sampler.setInterval(30);
  QObject::connect(&sampler, &QTimer::timeout, [&] { during.push_back(OutlineOnScreen()); });
  sampler.start();
  auto d = std::make_unique<SettingsDialog>();
  const Form f(*d);
  sampler.stop();
  EXPECT_EQ(ZoomPointX, 30);
  EXPECT_EQ(ZoomPointY, 20);
  const QRect window = d->frameGeometry();
  // An outline moving between the 5 by 5 square at the pointer and the window's frame stays inside
  // the rectangle that holds both.
  const QRect reach = window | QRect(30, 20, 5, 5);
  int framesWithOutline = 0;
  for (const Seen& s : during) {
    if (s.pixels == 0) continue;
    ++framesWithOutline;
    EXPECT_TRUE(reach.contains(s.box)) << "outline strays outside its path";
    // Allows two horizontal and two vertical sides of up to 3 pixels each. A 100 by 50 box may
    // have fewer than 900 matching pixels, while a filled one would have 5000.
    EXPECT_LT(s.pixels, s.box.width() * 2 * 3 + s.box.height() * 2 * 3) << "only an outline";
  }
  EXPECT_GE(framesWithOutline, 1) << "no outline seen in " << during.size() << " samples";
  EXPECT_EQ(OutlineOnScreen().pixels, 0) << "outline left behind";

  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  QCursor::setPos(900, 700);  // the closing zoom goes to the point read at load
  // The opening's samples must go, or they would satisfy the check on the closing zoom.
  during.clear();
  sampler.start();
  // click() returns after its handlers have run, so a zoom played inside them is sampled before
  // the timer stops.
  f.cancelButton->click();
  sampler.stop();
  framesWithOutline = 0;
  for (const Seen& s : during) {
    if (s.pixels == 0) continue;
    ++framesWithOutline;
    EXPECT_TRUE(reach.contains(s.box));
  }
  EXPECT_GE(framesWithOutline, 1);
  EXPECT_EQ(OutlineOnScreen().pixels, 0);
}

// Replaces the browser with a script that records its arguments, so the tests can read which
// address was opened.
class HomePage : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    opened_ = TmpDir() + "/opened.txt";
    const std::string script = TmpDir() + "/browser.sh";
    // Writes one argument per line and appends, so a second opening or a split address would show
    // up as extra lines.
    nvtest::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" + opened_ + "'\n");
    nvtest::Sh("chmod +x '" + script + "'");
    qputenv("BROWSER", QByteArray::fromStdString(script));
  }

  // What the desktop's opener was asked to open after a click on a box.
  std::string ClickBox(int box) {
    auto d = std::make_unique<SettingsDialog>();
    const Form f(*d);
    f.bannerTimer->stop();
    d->show();
    // EXPECT, not ASSERT: gtest's fatal assertions need a function that returns void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    QTest::mouseClick(f.bannerBoxes[size_t(box)], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "pointer back to the default";
    // The script runs in another process, so its file is polled. After a timeout the text is still
    // empty and the caller's comparison fails.
    std::string got;
    (void)QTest::qWaitFor([&] { return !(got = nvtest::ReadFile(opened_)).empty(); }, 10000);
    f.cancelButton->click();
    return got;
  }

  std::string opened_;
};

TEST_F(HomePage, ClickOnABannerBoxOpensTheStoredAddress) {
  // The blanks round the address are deliberate: the opened address must come without them.
  nvtest::WriteFile(SettingsPath(), "[Section]\r\nHomePage= https://example.test/page?a=1 \r\n");
  EXPECT_EQ(ClickBox(1), "https://example.test/page?a=1\n");
}

TEST_F(HomePage, DefaultWhenAbsentOrNotAWebAddress) {
  EXPECT_EQ(ClickBox(0), dialog::kDefaultHomePage + "\n");
  // ClickBox returns as soon as the file has any text, so the previous click's line would be taken
  // for the new result.
  nvtest::WriteFile(opened_, "");
  // A program's path must not reach the opener.
  nvtest::WriteFile(SettingsPath(), "[Section]\r\nHomePage=/usr/bin/xterm\r\n");
  EXPECT_EQ(ClickBox(0), dialog::kDefaultHomePage + "\n");
  // One Qt's parser refuses: the default, not nothing.
  nvtest::WriteFile(opened_, "");
  nvtest::WriteFile(SettingsPath(), "[Section]\r\nHomePage=http://[1.8.8.8::]/\r\n");
  EXPECT_EQ(ClickBox(0), dialog::kDefaultHomePage + "\n");
}

// The real launcher: while its dialog is open, a run start ends at once.
TEST(DialogLauncher, RunStartWhileTheDialogIsOpenEndsAtOnce) {
  nvtest::Proc dialog = nvtest::Spawn({nvtest::LauncherProgram(), "/c"});
  ASSERT_NE(nvtest::WaitForWindow(nv::kDialogWindowTitle, 20000), 0u);
  nvtest::Proc run = nvtest::Spawn({nvtest::LauncherProgram(), "/s"});
  EXPECT_EQ(run.Wait(15000), 0);
  EXPECT_EQ(nvtest::WaitForWindow(nv::kRendererWindowTitle, 300), 0u) << "the renderer was started";
  const std::string settings = nvtest::ReadFile(SettingsPath());
  EXPECT_EQ(settings.find("Width"), std::string::npos) << "the run went on: " << settings;
  EXPECT_TRUE(dialog.Running()) << "the dialog stays open";
  dialog.Kill();
}

// What a window manager's close box sends (close_box.cpp).
bool PressCloseBox(unsigned long window);

namespace {

// Runs the launcher as a separate process on known settings; the tests reach it only through its
// window and the settings file.
class DialogProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nv::CreateHandoverFolder());
    song_ = TmpDir() + "/曲.mp3";
    nvtest::WriteFile(song_, "ID3");
    // Kept as Cp932 bytes with CRLF line ends, since the tests compare the whole file byte for
    // byte.
    before_ = Cp932(QStringLiteral("[Section]\r\nNum= 3000\r\nBGM区分= 2\r\nBGMﾘﾋﾟｰﾄ= 0\r\n"
                                   "BGMﾌｧｲﾙ=") +
                    QString::fromStdString(song_) + QStringLiteral("\r\n"));
    // Written before the program starts, so the dialog finds these values when it loads.
    nvtest::WriteFile(SettingsPath(), before_);
    program_ = nvtest::Spawn({nvtest::LauncherProgram(), "/c"});
    window_ = nvtest::WaitForWindow(nv::kDialogWindowTitle, 20000);
    ASSERT_NE(window_, 0u);
  }

  std::string song_, before_;
  nvtest::Proc program_;
  unsigned long window_ = 0;
};

}  // namespace

TEST_F(DialogProgram, CloseBoxEndsTheProgramAndWritesNothing) {
  ASSERT_TRUE(PressCloseBox(window_));
  EXPECT_EQ(program_.Wait(15000), 0);
  EXPECT_TRUE(nvtest::WaitForNoWindow(nv::kDialogWindowTitle, 5000));
  EXPECT_EQ(nvtest::ReadFile(SettingsPath()), before_);
}

TEST_F(DialogProgram, ConfirmWritesTheChoiceMadeWithTheMouse) {
  // The window's place on the screen, needed because xdotool takes screen coordinates.
  const nvtest::Rect g = nvtest::Geometry(window_);
  ASSERT_EQ(g.width, 547);
  ASSERT_TRUE(nvtest::WaitViewable(window_, 20000));  // shown once its opening zoom has played
  // The mark of "なし" (panel 12,12 + frame 12,8 + mark 12,44) as the
  // window shows it.
  auto noneMark = [&] {
    // The mark starts at x = 12 + 12 + 12 = 36 and y = 12 + 8 + 44 = 64. The loops stop at the
    // image's edge, so a short capture gives fewer bytes and no read outside it.
    const nvtest::Image shot = nvtest::Grab(window_);
    std::vector<uint8_t> px;
    for (int y = 64; y < 64 + 12 && y < shot.height; ++y)
      for (int x = 36; x < 36 + 12 && x < shot.width; ++x)
        px.insert(px.end(), shot.At(x, y), shot.At(x, y) + 3);
    return px;
  };
  // Drawn, so it takes clicks: the face in its corner.
  ASSERT_TRUE(PollUntil(
      [&] {
        const nvtest::Image shot = nvtest::Grab(window_);
        if (shot.width <= 4 || shot.height <= 4) return false;
        const uint8_t* p = shot.At(4, 4);
        return p[0] == 224 && p[1] == 224 && p[2] == 224;
      },
      10000))
      << "the dialog never drew itself";
  // Taken only once the face is drawn; otherwise the first painting would pass for a change made
  // by the click. The stored 区分 is 2, so なし starts unchosen.
  const std::vector<uint8_t> unchosen = noneMark();
  auto click = [&](int x, int y) {
    return nvtest::Sh("xdotool mousemove " + std::to_string(g.x + x) + " " +
                      std::to_string(g.y + y) + " click 1");
  };
  // The label "なし": panel 12,12 + frame 12,8 + label 28,44.
  ASSERT_EQ(click(12 + 12 + 28 + 6, 12 + 8 + 44 + 5), 0);
  // Confirming waits for the mark to change, so the choice has been taken in before it is saved.
  ASSERT_TRUE(PollUntil([&] { return noneMark() != unchosen; }, 10000))
      << "the mark of なし never turned chosen";
  ASSERT_EQ(click(140 + 44, 196 + 14), 0);  // "設定"
  EXPECT_EQ(program_.Wait(15000), 0);
  std::string after = before_;
  const std::string from = Cp932(QStringLiteral("BGM区分= 2")),
                    to = Cp932(QStringLiteral("BGM区分= 0"));
  // Only this value may differ from the starting file; every other byte, the song's path included,
  // must survive the save.
  after.replace(after.find(from), from.size(), to);
  EXPECT_EQ(nvtest::ReadFile(SettingsPath()), after);
}
