// The settings dialog on Qt's offscreen platform: controls, load, choices,
// count, confirm and cancel against the real settings file, banner, placement.
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QRawFont>
#include <QGlyphRun>
#include <QUrl>

#include <sys/stat.h>

#include <memory>
#include <random>

#include "launcher/dialog/core/dialog_logic.h"
#include "launcher/dialog/qt/rounded_button.h"
#include "launcher/dialog/qt/shadow_frame.h"
#include "launcher/dialog/qt/web_address.h"
#include "launcher/dialog/qt/zoom.h"
#include "tests/launcher/dialog/qt/dialog_fixture.h"
#include "tests/support/nvtest.h"

using namespace nvdlgtest;
using namespace nv::launcher;

namespace {

// Brings a picture to one pixel format, so that QImage's == compares colours; two images of
// different formats count as unequal even when they look the same. RGB32 has no transparency, so
// alpha plays no part.
QImage Pixels(const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); }

// Which of the 24 frames a box shows: 0 for none.
int FrameShown(const Form& f, int box) {
  // The box does not report a frame number, so the shown picture is compared with each frame from
  // 1 up and the first match wins. That works as long as the frames differ from each other;
  // BannerShowsItsFramesAtTheirTimes checks this for neighbours.
  const QPixmap p = f.bannerBoxes[size_t(box)]->picture();
  if (p.isNull()) return 0;
  const QImage img = Pixels(p);
  for (int n = 1; n <= 24; ++n)
    if (Pixels(BannerFrame(n)) == img) return n;
  // A picture is there but is none of the 24 frames. No test expects -1, so it surfaces as a
  // failed comparison.
  return -1;
}

// Index of the mark showing the chosen picture; -1 for none, -2 for several.
int MarkedChoice(const Form& f) {
  // Counts through the return value: -1 until a chosen mark is seen, then its index, then -2 for
  // good. With marks 0 and 2 on, found goes -1, 0, -2. The result of a correct dialog is one
  // index, or -1 for a stored mode outside 0 to 2.
  int found = -1;
  const QImage on = Pixels(RadioMark(true));
  const QImage off = Pixels(RadioMark(false));
  for (int i = 0; i < 3; ++i) {
    const QImage shown = Pixels(f.musicMarks[size_t(i)]->pixmap());
    if (shown == on) {
      found = found == -1 ? i : -2;
    } else if (shown != off) {
      // Neither of the two pictures: reported at once as -3, so that a blank or wrong mark is not
      // mistaken for an unchosen one.
      return -3;
    }
  }
  return found;
}

// Builds the dialog with its banner at rest. The settings variables have to be set before this
// call, since the controls are filled from them while the dialog is constructed. The dialog is not
// shown; tests that need a real window call show() themselves.
std::unique_ptr<SettingsDialog> Open() {
  auto d = std::make_unique<SettingsDialog>();
  Form(*d).bannerTimer->stop();  // the tests drive the banner themselves
  return d;
}

}  // namespace

// --- Controls ------------------------------------------------------------------

TEST_F(DialogTest, WindowAndControlsSitWhereTheTwipsSay) {
  auto d = Open();
  const Form f(*d);
  EXPECT_EQ(d->windowTitle(), QString::fromUtf8(nv::kDialogWindowTitle));
  EXPECT_EQ(d->size(), QSize(547, 260));
  // Equal limits mean that the user cannot resize the window, which the fixed positions below rely
  // on.
  EXPECT_EQ(d->minimumSize(), d->maximumSize());
  const Qt::WindowFlags flags = d->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(d->palette().color(QPalette::Window), QColor(224, 224, 224));
  EXPECT_FALSE(d->windowIcon().isNull());

  struct Place {
    // Positions are relative to the container, not to the window, so a control moved to another
    // parent fails here even if it looks right on screen.
    QWidget* w;
    QWidget* container;
    int l, t, wd, h;  // twips; wd 0 for controls sized to their text
  };
  const Place table[] = {
      {f.panel, d.get(), 180, 180, 7935, 2715},
      {f.musicFrame, f.panel, 180, 120, 2955, 1755},
      {f.musicMarks[1], f.musicFrame, 180, 360, 195, 195},
      {f.musicCaptions[1], f.musicFrame, 420, 360, 0, 0},
      {f.repeatTrackBox, f.musicFrame, 1200, 300, 615, 300},
      {f.repeatCaption, f.musicFrame, 1860, 360, 0, 0},
      {f.musicMarks[0], f.musicFrame, 180, 660, 195, 195},
      {f.musicCaptions[0], f.musicFrame, 420, 660, 0, 0},
      {f.musicMarks[2], f.musicFrame, 180, 960, 195, 195},
      {f.musicCaptions[2], f.musicFrame, 420, 960, 0, 0},
      {f.fileButton, f.musicFrame, 180, 1260, 675, 375},
      {f.countFrame, f.panel, 3240, 120, 1935, 1755},
      {f.countBar, f.countFrame, 180, 360, 1455, 255},
      {f.countLabel, f.countFrame, 180, 660, 1485, 195},
      {f.countMeaning, f.countFrame, 180, 960, 1455, 495},
      {f.fileNameLabel, f.panel, 180, 1920, 7395, 495},
      {f.okButton, d.get(), 2100, 2940, 1335, 435},
      {f.cancelButton, d.get(), 4740, 2940, 1335, 435},
      {f.bannerBoxes[0], d.get(), 180, 2940, 1845, 780},
      {f.bannerBoxes[1], d.get(), 6180, 2940, 1845, 780},
      {f.creditLine, d.get(), 2100, 3480, 0, 0},
  };
  for (const Place& p : table) {
    SCOPED_TRACE(p.w->objectName().toStdString());
    EXPECT_EQ(p.w->parentWidget(), p.container);
    // A pixel is 15 twips. The panel at 180, 180 with 7935 x 2715 twips thus sits at 12, 12 and
    // measures 529 x 181 pixels. The table's values are multiples of 15, so the integer division
    // loses nothing.
    EXPECT_EQ(p.w->pos(), QPoint(p.l / 15, p.t / 15));
    if (p.wd) {
      EXPECT_EQ(p.w->size(), QSize(p.wd / 15, p.h / 15));
    } else {
      auto* l = qobject_cast<QLabel*>(p.w);
      ASSERT_NE(l, nullptr);
      // These labels have no size in the layout, as their width depends on the text and font.
      // Equality with the size hint shows that the label was resized after its text was set.
      EXPECT_EQ(l->size(), l->sizeHint()) << "sized to its text";
    }
  }
  EXPECT_EQ(f.panel->shadowDepth(), 7);
  EXPECT_EQ(f.musicFrame->title(), QStringLiteral("BGM"));
  // The captions from here on are the Japanese ones, so this test holds in a world whose locale
  // loads that translation; dialog_language_test.cpp covers the others.
  EXPECT_EQ(f.countFrame->title(), QStringLiteral("一万円札の枚数"));
  EXPECT_EQ(f.countFrame->palette().color(QPalette::Window), QColor(224, 224, 224));
  EXPECT_EQ(f.musicCaptions[0]->text(), QStringLiteral("なし"));
  EXPECT_EQ(f.musicCaptions[1]->text(), QStringLiteral("音楽CD"));
  EXPECT_EQ(f.musicCaptions[2]->text(), QStringLiteral("MP3、WAV"));
  EXPECT_EQ(f.repeatCaption->text(), QStringLiteral("曲目をﾘﾋﾟｰﾄ"));
  EXPECT_EQ(f.countMeaning->text(), QStringLiteral("同時に表示する万札の最大枚数"));
  EXPECT_EQ(f.creditLine->text(), QStringLiteral("Designed by t-vosk Ver.1.0.0"));
  EXPECT_EQ(f.fileButton->text(), QStringLiteral("..."));
  EXPECT_EQ(f.okButton->text(), QStringLiteral("設定"));
  EXPECT_EQ(f.cancelButton->text(), QStringLiteral("ｷｬﾝｾﾙ"));
  EXPECT_TRUE(f.repeatTrackBox->isEditable());
  EXPECT_EQ(f.countBar->minimum(), 100);
  EXPECT_EQ(f.countBar->maximum(), 5000);
  EXPECT_EQ(f.countBar->pageStep(), 100);
  EXPECT_EQ(f.countBar->singleStep(), 1);
  // In milliseconds. With 24 frames to a box, one box plays through in 2.4 seconds; the banner
  // tests count their times in these ticks.
  EXPECT_EQ(f.bannerTimer->interval(), 100);
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(BannerFrame(n).size(), QSize(120, 50)) << n;
  EXPECT_EQ(RadioMark(false).size(), QSize(12, 12));
  EXPECT_EQ(RadioMark(true).size(), QSize(12, 12));
  for (auto* mark : f.musicMarks) EXPECT_EQ(mark->pixmap().size(), QSize(12, 12));
  const QCursor hand = f.bannerBoxes[0]->cursor();
  EXPECT_EQ(hand.pixmap().size(), QSize(32, 32));
  // The point of the 32 x 32 hand that does the clicking, near its top edge where the finger ends.
  // The default would be the centre of the picture.
  EXPECT_EQ(hand.hotSpot(), QPoint(12, 1));
}

TEST_F(DialogTest, EveryCaptionRendersWithNoMissingGlyph) {
  auto d = Open();
  const Form f(*d);
  const QFont font = d->font();
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
  // This is the family asked for, which need not be installed. The glyph check below therefore
  // looks at the faces Qt really falls back to.
  EXPECT_EQ(font.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
  // The last two texts belong to the file chooser and not to the form, but they are shown to the
  // same user and need their glyphs as well.
  const QStringList captions = {d->windowTitle(),
                                f.musicFrame->title(),
                                f.countFrame->title(),
                                f.musicCaptions[0]->text(),
                                f.musicCaptions[1]->text(),
                                f.musicCaptions[2]->text(),
                                f.repeatCaption->text(),
                                f.countMeaning->text(),
                                f.creditLine->text(),
                                f.okButton->text(),
                                f.cancelButton->text(),
                                f.countLabel->text(),
                                QStringLiteral("ﾌｧｲﾙを開く"),
                                QStringLiteral("BGMﾌｧｲﾙ (MP3 WAV)")};
  for (const QString& text : captions) {
    SCOPED_TRACE(text.toStdString());
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    // Qt starts a new glyph run when the font changes, so one caption may give several runs and
    // the message can name the very face that lacks the glyph.
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (quint32 g : run.glyphIndexes()) {
        ++glyphs;
        // Glyph 0 is the font's "not defined" glyph, the empty box shown for a character without a
        // picture.
        EXPECT_NE(g, 0u) << "missing glyph in face " << run.rawFont().familyName().toStdString();
      }
    }
    // Without this a layout that produced no runs at all would pass, because the loop above would
    // check nothing.
    EXPECT_GT(glyphs, 0);
  }
}

// --- Load ------------------------------------------------------------------------

// What a load shows for each stored choice is the model's table
// (dialog_model_test); here, that the view reaches every control.
struct LoadCase {
  // Same 16-bit type as the settings take, so that negative and out-of-range values reach the load
  // as they would from the file.
  int16_t mode, repeat, count;
  int marked;  // -1: none
  bool repeatEnabled, fileEnabled;
  const char* repeatText;
  // Kept apart from countText because the two can differ: a stored 99 lies below the bar's minimum
  // of 100, so the bar goes to 1000 while the label still says 99.
  int scroll;
  const char* countText;
};

// GoogleTest finds this by the argument's namespace, so it has to stand in the same namespace as
// LoadCase. Without it a failing case is printed as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << "mode " << c.mode << ", repeat " << c.repeat << ", count " << c.count;
}

// Takes SetUp from DialogTest, so each case starts from reset settings, and GetParam from the
// interface. The set-up runs first, and the test body then overwrites the values it cares about.
class LoadTable : public DialogTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTable, ShowsTheSettings) {
  const LoadCase& c = GetParam();
  // All four variables are set before Open, because nothing after construction would load them
  // again.
  BgmMode = c.mode;
  BgmRepeatTrack = c.repeat;
  BillCount = c.count;
  BgmFile = "/music/曲.mp3";
  auto d = Open();
  const Form f(*d);
  EXPECT_EQ(MarkedChoice(f), c.marked);
  EXPECT_EQ(f.repeatTrackBox->isEnabled(), c.repeatEnabled);
  EXPECT_EQ(f.fileButton->isEnabled(), c.fileEnabled);
  EXPECT_EQ(f.repeatTrackBox->currentText(), QString::fromUtf8(c.repeatText));
  EXPECT_EQ(f.countBar->value(), c.scroll);
  EXPECT_EQ(f.countLabel->text(), QString::fromUtf8(c.countText));
  EXPECT_EQ(f.fileNameLabel->text(), QStringLiteral("/music/曲.mp3"));
  // One empty entry and the numbers 1 to 30. A stored track outside the list, such as -4, is still
  // shown, since the box is editable and its text need not be an entry.
  ASSERT_EQ(f.repeatTrackBox->count(), 31);
  EXPECT_EQ(f.repeatTrackBox->itemText(0), QString());
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(f.repeatTrackBox->itemText(n), QString::number(n));
  // No step has been made yet, so both boxes are still without a picture.
  EXPECT_EQ(FrameShown(f, 0), 0);
  EXPECT_EQ(FrameShown(f, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Dialog, LoadTable,
                         ::testing::Values(LoadCase{1, 3, 100, 1, true, false, "3", 100, "100枚"},
                                           LoadCase{2, 0, 5000, 2, false, true, "", 5000, "5000枚"},
                                           LoadCase{5, -4, 99, -1, false, false, "-4", 1000, "99枚"}),
                         [](const auto& info) {
                           // GoogleTest allows letters, digits and underscores in these names, so
                           // a minus sign has to be spelled out: the third case becomes
                           // mode5_repeatminus4_count99.
                           auto n = [](int v) {
                             return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v);
                           };
                           return "mode" + n(info.param.mode) + "_repeat" + n(info.param.repeat) +
                                  "_count" + n(info.param.count);
                         });

// --- Music choice --------------------------------------------------------------

struct PressCase {
  // Each of the three choices is pressed once by its mark and once by its label, with the buttons
  // spread over the six cases instead of trying all eighteen combinations.
  bool onLabel;
  int choice;
  Qt::MouseButton button;
};

void PrintTo(const PressCase& c, std::ostream* os) {
  *os << (c.onLabel ? "label " : "mark ") << c.choice << ", button " << int(c.button);
}

class Presses : public DialogTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Presses, AnyButtonOnMarkOrLabelChooses) {
  const PressCase& c = GetParam();
  BgmMode = 7;  // out of range: nothing marked until a press repairs it
  auto d = Open();
  const Form f(*d);
  // Makes sure that nothing is marked beforehand; otherwise a press that did nothing could pass
  // for the choice that was already shown.
  ASSERT_EQ(MarkedChoice(f), -1);
  QWidget* target = c.onLabel ? static_cast<QWidget*>(f.musicCaptions[size_t(c.choice)])
                              : static_cast<QWidget*>(f.musicMarks[size_t(c.choice)]);
  // The point lies well inside the 12 x 12 mark. The same point serves the labels, which are
  // larger than that.
  QTest::mousePress(target, c.button, {}, QPoint(3, 3));
  QTest::mouseRelease(target, c.button, {}, QPoint(3, 3));
  // The press writes straight into the settings variable; it does not wait for the confirm button.
  EXPECT_EQ(BgmMode, c.choice);
  EXPECT_EQ(MarkedChoice(f), c.choice);
  EXPECT_EQ(f.repeatTrackBox->isEnabled(), c.choice == 1);
  EXPECT_EQ(f.fileButton->isEnabled(), c.choice == 2);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, Presses,
    ::testing::Values(PressCase{false, 0, Qt::LeftButton}, PressCase{true, 0, Qt::RightButton},
                      PressCase{false, 1, Qt::MiddleButton}, PressCase{true, 1, Qt::LeftButton},
                      PressCase{false, 2, Qt::RightButton}, PressCase{true, 2, Qt::LeftButton}),
    [](const auto& info) {
      // Gives names such as mark0_left and label0_right. The button has to be turned into a word
      // here, as its enum value would say nothing in a test list.
      const char* b = info.param.button == Qt::LeftButton    ? "left"
                      : info.param.button == Qt::RightButton ? "right"
                                                             : "middle";
      return std::string(info.param.onLabel ? "label" : "mark") +
             std::to_string(info.param.choice) + "_" + b;
    });

TEST_F(DialogTest, ChoosingAgainMovesTheMarkAndTheEnabledControls) {
  BgmMode = 1;
  auto d = Open();
  const Form f(*d);
  // Pressed without a release on purpose: the choice is made when the button goes down. Starting
  // from 1 the marks go to 2 and then to 0, which takes each of the two dependent controls through
  // its disabled state.
  QTest::mousePress(f.musicCaptions[2], Qt::LeftButton);
  EXPECT_EQ(MarkedChoice(f), 2);
  EXPECT_FALSE(f.repeatTrackBox->isEnabled());
  EXPECT_TRUE(f.fileButton->isEnabled());
  QTest::mousePress(f.musicMarks[0], Qt::LeftButton);
  EXPECT_EQ(MarkedChoice(f), 0);
  EXPECT_FALSE(f.repeatTrackBox->isEnabled());
  EXPECT_FALSE(f.fileButton->isEnabled());
  EXPECT_EQ(BgmMode, 0);
}

// --- Count ---------------------------------------------------------------------

TEST_F(DialogTest, CountLabelFollowsTheScrollBar) {
  BillCount = 2000;
  auto d = Open();
  const Form f(*d);
  d->show();  // the scroll bar needs its real size for clicks and drags
  // Clicks are aimed at places computed from the bar's size and style, so the window has to be
  // laid out and on screen before the first one.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  QScrollBar* bar = f.countBar;

  // A click in the track beyond the thumb: one large step.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 20, bar->height() / 2));
  // The bar is 97 pixels wide, so the click at width - 20 lands on 77: right of the thumb, which
  // stands well left of the middle at 2000, and still short of the arrow at the end. One page step
  // of 100 gives 2100.
  EXPECT_EQ(bar->value(), 2100);
  EXPECT_EQ(f.countLabel->text(), QStringLiteral("2100枚"));

  // The arrow button and the Right key: one small step each; Left goes back.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
  // Three pixels from the end is on the arrow itself, which moves by singleStep instead of
  // pageStep.
  EXPECT_EQ(bar->value(), 2101);
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(bar->value(), 2102);
  QTest::keyClick(bar, Qt::Key_Left);
  EXPECT_EQ(bar->value(), 2101);
  EXPECT_EQ(f.countLabel->text(), QStringLiteral("2101枚"));

  // Dragging the thumb: the label follows every move, before release.
  QStyleOptionSlider opt;
  // The bar's own initStyleOption is protected, so the option is filled by hand with the bar's
  // range, position and steps. The style works out the thumb from these; a field left at its
  // default would give the rectangle of another bar, and the drag would start beside the thumb.
  opt.initFrom(bar);
  opt.orientation = Qt::Horizontal;
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt,
                                                    QStyle::SC_ScrollBarSlider, bar);
  // An empty rectangle would put the press at a meaningless point, and the failures that followed
  // would be misleading.
  ASSERT_TRUE(handle.isValid());
  const QPoint start = handle.center();
  QTest::mousePress(bar, Qt::LeftButton, {}, start);
  const QString before = f.countLabel->text();
  // The thumb has less than 97 pixels for a range of 4900, so one pixel is more than 50 bills. A
  // move of 15 pixels is sure to change the caption.
  QTest::mouseMove(bar, start + QPoint(15, 0));
  const QString during = f.countLabel->text();
  EXPECT_NE(during, before);
  // sliderPosition is where the thumb is held at this moment, which makes it the right thing to
  // compare with while the button is still down.
  EXPECT_EQ(during.toStdString(), dialog::CountCaption(bar->sliderPosition()));
  EXPECT_GT(bar->sliderPosition(), 2101);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(15, 0));
  // After the release the caption has to agree with the settled value, too.
  EXPECT_EQ(f.countLabel->text().toStdString(), dialog::CountCaption(bar->value()));
  f.cancelButton->click();
}

// --- Confirm and cancel --------------------------------------------------------

TEST_F(DialogTest, ConfirmWritesTheFourKeysInOrder) {
  const std::string song = TmpDir() + "/曲 1.mp3";
  nvtest::WriteFile(song, "ID3");
  // A file that already has a section and a foreign key: the confirm has to keep both and put its
  // own keys after them.
  nvtest::WriteFile(SettingsPath(), "[Section]\r\nWidth= 1024\r\n");
  BgmFile = song;
  BgmMode = 0;
  auto d = Open();
  const Form f(*d);
  // Each control is changed away from what was loaded, so the numbers written below can have come
  // from nowhere but the form.
  f.countBar->setValue(2500);
  QTest::mousePress(f.musicCaptions[1], Qt::LeftButton);
  f.repeatTrackBox->setEditText(QStringLiteral("3"));
  f.okButton->click();
  EXPECT_EQ(d->result(), QDialog::Accepted);
  // The whole file is compared, in the file's own code page. Numbers are written with a blank
  // after the equals sign and the path without one, the lines end in CR LF, and Width stays in
  // front untouched.
  EXPECT_EQ(nvtest::ReadFile(SettingsPath()),
            Cp932(QStringLiteral("[Section]\r\nWidth= 1024\r\nNum= 2500\r\nBGM区分= 1\r\n"
                                 "BGMﾘﾋﾟｰﾄ= 3\r\nBGMﾌｧｲﾙ=") +
                  QString::fromStdString(song) + QStringLiteral("\r\n")));
  // The repeat text reaches its variable at the confirm, not while it is typed;
  // CancelAndCloseBoxLeaveTheFileByteIdentical checks the other side of this.
  EXPECT_EQ(BgmRepeatTrack, 3);
}

// How a text becomes the stored track is the model's table
// (dialog_model_test); here, that the box's text reaches it, as typed or as
// loaded.
struct RepeatCase {
  int16_t stored;
  const char* typed;  // nullptr: left as loaded
  // With the leading blank that numbers get in the file: the text 3.5 is rounded to a whole track
  // and stored as " 4".
  const char* written;
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
  *os << "stored " << c.stored << ", typed '" << (c.typed ? c.typed : "(none)") << "'";
}

class RepeatTexts : public DialogTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatTexts, ConfirmStoresTheRepeatTrackAsANumber) {
  const RepeatCase& c = GetParam();
  BgmRepeatTrack = c.stored;
  BgmMode = 0;  // written even when the CD is not the choice
  auto d = Open();
  const Form f(*d);
  // A case without typed text checks that a loaded track is written back as it was, even one like
  // 45 that is not among the entries 1 to 30.
  if (c.typed) f.repeatTrackBox->setEditText(QString::fromUtf8(c.typed));
  f.okButton->click();
  const std::string file = nvtest::ReadFile(SettingsPath());
  // The line end belongs to the search: without it an expected " 4" would also be found in " 45".
  EXPECT_NE(file.find(Cp932(QStringLiteral("BGMﾘﾋﾟｰﾄ=") + QString::fromUtf8(c.written) +
                            QStringLiteral("\r\n"))),
            std::string::npos)
      << file;
}

INSTANTIATE_TEST_SUITE_P(Dialog, RepeatTexts,
                         ::testing::Values(RepeatCase{0, "3.5", " 4"},
                                           RepeatCase{45, nullptr, " 45"}),
                         [](const auto& info) {
                           // One case of each kind is enough for a name. GoogleTest refuses
                           // duplicate names, so a third case needs a longer scheme here.
                           return std::string(info.param.typed ? "typed" : "as_loaded");
                         });

TEST_F(DialogTest, CancelAndCloseBoxLeaveTheFileByteIdentical) {
  const std::string song = TmpDir() + "/other.wav";
  nvtest::WriteFile(song, "RIFF");
  // Odd on purpose: a comment, bare LF line ends, uneven blanks and a key the dialog does not own.
  // Any rewriting, even with the same values, would change some byte of it.
  const std::string before =
      Cp932(QStringLiteral("; kept as is\n[Section]\nNum=  1200 \nBGM区分=1\n"
                           "BGMﾘﾋﾟｰﾄ= 4\nBGMﾌｧｲﾙ=/nowhere/a.mp3\nHeight= 768\n"));
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cmd_Can" : "close box");
    // File and variables are put back on each pass, because the first one leaves the changed
    // choice and song behind in the variables.
    nvtest::WriteFile(SettingsPath(), before);
    BgmMode = 1;
    BgmRepeatTrack = 4;
    BillCount = 1200;
    auto d = Open();
    const Form f(*d);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    // From here each kind of control is touched, so that there is something to lose: choice, file,
    // count and repeat text.
    QTest::mousePress(f.musicMarks[2], Qt::LeftButton);
    ASSERT_TRUE(d->TakeChosenFile(QString::fromStdString(song)));
    f.countBar->setValue(4000);
    f.repeatTrackBox->setEditText(QStringLiteral("9"));
    // Choice and file are taken into the variables at once and are not rolled back by leaving the
    // dialog. What a cancel protects is the settings file, and the repeat track, which has not
    // been read from its box yet.
    EXPECT_EQ(BgmMode, 2);
    EXPECT_EQ(BgmFile, song);
    if (way == 0) {
      QTest::mouseClick(f.cancelButton, Qt::LeftButton);
    } else {
      d->close();
    }
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(f.bannerTimer->isActive());
    EXPECT_EQ(nvtest::ReadFile(SettingsPath()), before);
    EXPECT_EQ(BgmRepeatTrack, 4) << "only a confirm takes the repeat text";
  }
}

TEST_F(DialogTest, ConfirmThatCannotSaveSaysSo) {
  // A folder where the settings file should be: no write can replace it.
  ASSERT_EQ(nvtest::Sh("mkdir -p '" + SettingsPath() + "'"), 0);
  auto d = Open();
  const Form f(*d);
  QString seen;
  // Has to be queued before the click: the message box runs its own event loop inside click(), so
  // the code after the click does not run until the box is closed. The timer set here fires within
  // that loop.
  CloseNextModal(&seen);
  f.okButton->click();
  // Compares the beginning, which leaves the rest of the message free to vary.
  EXPECT_TRUE(seen.startsWith(QStringLiteral("設定を保存できませんでした。"))) << seen.toStdString();
  // A failed save is reported but does not keep the dialog open: the result is the same as after a
  // good one.
  EXPECT_EQ(d->result(), QDialog::Accepted);
}

// Its owner took the write permission away: the file stays as it is, byte
// for byte and mode, and the dialog says it could not save.
TEST_F(DialogTest, ConfirmLeavesAReadOnlySettingsFileAsItIs) {
  const std::string before = "[Section]\r\nNum= 300\r\n";
  nvtest::WriteFile(SettingsPath(), before);
  ASSERT_EQ(chmod(SettingsPath().c_str(), 0444), 0);
  auto d = Open();
  const Form f(*d);
  // Moves the count from the stored one, so that a write that slipped through would show in the
  // bytes.
  f.countBar->setValue(4000);
  QString seen;
  CloseNextModal(&seen);
  f.okButton->click();
  EXPECT_TRUE(seen.startsWith(QStringLiteral("設定を保存できませんでした。"))) << seen.toStdString();
  EXPECT_EQ(nvtest::ReadFile(SettingsPath()), before);
  struct stat st {};
  ASSERT_EQ(stat(SettingsPath().c_str(), &st), 0);
  // The mask drops the file type, which st_mode also holds, and keeps the permission bits. A file
  // replaced by a new one of the same content would most likely fail here.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// --- File choice ---------------------------------------------------------------

TEST_F(DialogTest, FileChooserOffersMusicFilesInAnyCaseAndTakesTheChoice) {
  // A folder name beyond ASCII takes the directory through the conversion between std::string and
  // QString as well.
  const std::string dir = TmpDir() + "/音楽";
  ASSERT_EQ(nvtest::Sh("mkdir -p '" + dir + "'"), 0);
  for (const char* name : {"a.MP3", "b.mp3", "c.Wav", "d.ogg", "e.txt"})
    nvtest::WriteFile(dir + "/" + name, "x");
  // The file button is enabled for choice 2 alone, so without this the click below would do
  // nothing.
  BgmMode = 2;
  BgmFolder = dir;
  auto d = Open();
  const Form f(*d);
  QString title, directory;
  QString shownFilter;
  QStringList filters, listed;
  // The signal comes before the chooser is shown, so the handler merely books the real work for
  // the time when the window is up.
  QObject::connect(d.get(), &SettingsDialog::fileDialogAboutToShow, [&](QWidget* w) {
    auto* chooser = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(chooser, nullptr);
    // chooser is copied because the outer lambda has returned by the time this runs. The texts
    // captured by reference belong to the test, which is still inside the click further down and
    // so keeps them alive.
    WhenModalShows([&, chooser](QWidget*) {
      title = chooser->windowTitle();
      directory = chooser->directory().absolutePath();
      filters = chooser->nameFilters();
      if (auto* types = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        shownFilter = types->currentText();
      // listView, fileTypeCombo and fileNameEdit are the object names in Qt's own chooser; a
      // native one of the platform would have no such children.
      auto* view = chooser->findChild<QListView*>(QStringLiteral("listView"));
      // Qt's file model reads a folder in the background, so the rows arrive after the window
      // does. The wait ends as soon as the three expected files are there.
      if (view) {
        (void)QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 3; }, 5000);
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
          listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
      }
      // Typed as a user would, then Enter.
      auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QStringLiteral("b.mp3"));
      QTest::keyClick(name, Qt::Key_Return);
    });
  });
  // Returns when the chooser has closed, so the values gathered by the lambdas are complete for
  // the checks below.
  QTest::mouseClick(f.fileButton, Qt::LeftButton);
  EXPECT_EQ(title, QStringLiteral("ﾌｧｲﾙを開く"));
  EXPECT_EQ(directory, QString::fromStdString(dir));
  ASSERT_EQ(filters.size(), 1);
  // The filter itself carries its patterns after this name, hence the comparison of its start; the
  // box the user sees shows the name alone.
  EXPECT_TRUE(filters[0].startsWith(QStringLiteral("BGMﾌｧｲﾙ (MP3 WAV)")))
      << filters[0].toStdString();
  EXPECT_EQ(shownFilter, QStringLiteral("BGMﾌｧｲﾙ (MP3 WAV)"));
  // The order of the rows is the view's affair, so the names are sorted before they are compared.
  // The .ogg and .txt files must have been filtered out.
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"a.MP3", "b.mp3", "c.Wav"}));
  EXPECT_EQ(BgmFile, dir + "/b.mp3");
  // The label and the variable are compared with each other, so that what the user sees is what a
  // confirm would store.
  EXPECT_EQ(f.fileNameLabel->text().toStdString(), BgmFile);
  EXPECT_EQ(BgmFolder, dir);
  EXPECT_EQ(BgmMode, 2) << "choosing a file does not change the music choice";
}

TEST_F(DialogTest, CancelledChooserChangesNothing) {
  BgmMode = 2;
  BgmFile = "/old/song.mp3";
  BgmFolder = "/old";
  auto d = Open();
  const Form f(*d);
  // Looks for the chooser by type and rejects it, as its cancel button would. Like CloseNextModal
  // it has to be booked before the click that blocks.
  WhenModalShows([](QWidget* w) {
    if (auto* chooser = qobject_cast<QFileDialog*>(w)) chooser->reject();
  });
  QTest::mouseClick(f.fileButton, Qt::LeftButton);
  EXPECT_EQ(BgmFile, "/old/song.mp3");
  EXPECT_EQ(BgmFolder, "/old");
  EXPECT_EQ(f.fileNameLabel->text(), QStringLiteral("/old/song.mp3"));
}

// A chosen file refused with a message naming it and Shift_JIS, the earlier
// file "/old/曲.mp3" kept.
void ExpectRefusedAsNotShiftJis(SettingsDialog& d, const Form& f, const QString& bad) {
  SCOPED_TRACE(bad.toStdString());
  QString seen;
  // The refusal opens a message box inside TakeChosenFile, so its closer is booked first. seen is
  // filled before that call returns.
  CloseNextModal(&seen);
  EXPECT_FALSE(d.TakeChosenFile(bad));
  EXPECT_TRUE(seen.contains(QStringLiteral("Shift_JIS"))) << seen.toStdString();
  EXPECT_TRUE(seen.contains(bad));
  EXPECT_EQ(BgmFile, "/old/曲.mp3");
  EXPECT_EQ(BgmFolder, "/old");
  EXPECT_EQ(f.fileNameLabel->text(), QStringLiteral("/old/曲.mp3"));
}

TEST_F(DialogTest, PathWithoutAShiftJisFormIsRefusedAndTheEarlierFileKept) {
  BgmMode = 2;
  BgmFile = "/old/曲.mp3";
  BgmFolder = "/old";
  auto d = Open();
  const Form f(*d);
  for (const QString& bad : {QStringLiteral("/music/song\U0001F3B5.mp3"),
                             QStringLiteral("/music/한국어.wav"), QStringLiteral("/music/ü€.wav")}) {
    // The helper gives an empty text when the conversion fails, and none of these paths is empty,
    // so a size above zero means that the path has a form in the code page.
    if (Cp932(bad).size()) continue;  // has a CP932 form after all
    ExpectRefusedAsNotShiftJis(*d, f, bad);
  }
  // Longer than the settings file gives back: refused too.
  const QString longPath = QStringLiteral("/") + QString(126, QChar(u'曲')) + QStringLiteral(".mp3");
  // The character takes two bytes in CP932, so this path has 1 + 126 * 2 + 4 = 257 bytes, although
  // it is just 131 characters long. The limit is on bytes as stored.
  QString seen;
  CloseNextModal(&seen);
  EXPECT_FALSE(d->TakeChosenFile(longPath));
  EXPECT_TRUE(seen.contains(QStringLiteral("255"))) << seen.toStdString();
  EXPECT_EQ(BgmFile, "/old/曲.mp3");
  // 255 bytes exactly still fits.
  const QString fits = QStringLiteral("/") + QString(125, QChar(u'曲')) + QStringLiteral(".mp3");
  // 1 + 125 * 2 + 4 = 255. Checked first, so that a mistake in the arithmetic is not blamed on the
  // dialog.
  ASSERT_EQ(Cp932(fits).size(), 255u);
  EXPECT_TRUE(d->TakeChosenFile(fits));
  // A path with characters that Shift_JIS has is taken unchanged.
  EXPECT_TRUE(d->TakeChosenFile(QStringLiteral("/音楽/ソ表～①.WAV")));
  // The second byte of both ソ and 表 in CP932 is 0x5C, the backslash. The folder below shows that
  // the path is split at its real slash and not inside such a character.
  EXPECT_EQ(BgmFile, "/音楽/ソ表～①.WAV");
  EXPECT_EQ(BgmFolder, "/音楽");
}

// Characters CP932 stores as the bytes of other ones: the path would come
// back changed from the settings file, so it is refused like one with no
// CP932 form at all.
const char* const kChangedByCp932[] = {"¢", "£", "¥", "¬", "—", "‖", "‾", "−", "〜"};

TEST_F(DialogTest, PathThatWouldReadBackChangedIsRefused) {
  nv::launcher::BgmMode = 2;
  nv::launcher::BgmFile = "/old/曲.mp3";
  nv::launcher::BgmFolder = "/old";
  auto d = Open();
  const Form f(*d);
  for (const char* ch : kChangedByCp932) {
    const QString bad = QStringLiteral("/music/a") + QString::fromUtf8(ch) + QStringLiteral(".mp3");
    // Each refusal has to leave the same earlier file, so the characters can be tried one after
    // the other on a single dialog.
    ExpectRefusedAsNotShiftJis(*d, f, bad);
  }
}

TEST(DialogLogic, StorablePathsReadBackUnchanged) {
  for (const char* ch : kChangedByCp932) {
    const std::string path = std::string("/m/") + ch + ".wav";
    // The conversion itself succeeds for these characters. The model finds them unstorable because
    // the bytes do not lead back to the text it started from.
    EXPECT_EQ(nv::launcher::dialog::StorablePath(path), std::nullopt) << ch;
  }
  const struct {
    const char* path;
    // Bytes are given as hex escapes, so the expectation does not depend on the encoding of this
    // source. nullopt stands for a path that cannot be stored. Half-width kana take one byte each,
    // as in the four bytes CC A7 B2 D9.
    std::optional<std::string> bytes;
  } cases[] = {
      {"/m/a.mp3", "/m/a.mp3"},
      {"/音楽/ソ表.mp3", "/\x89\xB9\x8A\x79/\x83\x5C\x95\x5C.mp3"},
      {"/m/～①Ⅰ.wav", "/m/\x81\x60\x87\x40\x87\x54.wav"},  // CP932's own forms
      {"/m/ﾌｧｲﾙ.wav", "/m/\xCC\xA7\xB2\xD9.wav"},
      {"/m/\\a.wav", "/m/\\a.wav"},
      {"/m/ü.wav", std::nullopt},  // no CP932 form
      {"/m/😀.wav", std::nullopt},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nv::launcher::dialog::StorablePath(c.path), c.bytes) << c.path;
  }
}

// --- Banner ------------------------------------------------------------------

TEST_F(DialogTest, BannerShowsItsFramesAtTheirTimes) {
  auto d = Open();
  const Form f(*d);
  EXPECT_FALSE(f.bannerTimer->isActive());
  // The layout's 1845 x 780 twips. A box takes on the picture's 120 x 50 when it gets its first
  // frame, which tells here whether one has arrived.
  EXPECT_EQ(f.bannerBoxes[1]->size(), QSize(123, 52)) << "no picture yet";
  int ticks = 0;
  // Takes the number of the tick to reach, counted from the dialog's start, not a number of
  // further ticks. The calls below must therefore go upwards; a smaller number does nothing.
  auto runTo = [&](int tick) {
    while (ticks < tick) {
      d->BannerStep();
      ++ticks;
    }
  };
  runTo(1);  // 0.1 s
  EXPECT_EQ(FrameShown(f, 0), 1);
  EXPECT_EQ(FrameShown(f, 1), 0);
  EXPECT_EQ(f.bannerBoxes[0]->size(), QSize(120, 50));
  runTo(24);  // 2.4 s
  EXPECT_EQ(FrameShown(f, 0), 24);
  EXPECT_EQ(FrameShown(f, 1), 0);
  EXPECT_EQ(f.bannerBoxes[1]->size(), QSize(123, 52));
  runTo(25);  // 2.5 s: the left box keeps its last frame
  EXPECT_EQ(FrameShown(f, 0), 24);
  // The right box starts as the left one ends: tick 25 is its frame 25 - 24 = 1.
  EXPECT_EQ(FrameShown(f, 1), 1);
  EXPECT_EQ(f.bannerBoxes[1]->size(), QSize(120, 50));
  runTo(48);
  EXPECT_EQ(FrameShown(f, 1), 24);
  runTo(49);  // nothing changes on the 49th tick
  EXPECT_EQ(FrameShown(f, 0), 24);
  EXPECT_EQ(FrameShown(f, 1), 24);
  runTo(50);  // 5.0 s
  // Tick 50 is the first of the second round, 49 ticks after the first one. The right box keeps
  // its last frame until its own turn comes again.
  EXPECT_EQ(FrameShown(f, 0), 1);
  EXPECT_EQ(FrameShown(f, 1), 24);
  // Every frame is a picture of its own.
  for (int n = 1; n < 24; ++n) EXPECT_NE(Pixels(BannerFrame(n)), Pixels(BannerFrame(n + 1))) << n;
}

TEST_F(DialogTest, BannerTimerRunsFromLoadAndStopsOnEveryClose) {
  // Built directly and not by Open, which would stop the timer this test is about.
  auto d = std::make_unique<SettingsDialog>();
  const Form f(*d);
  EXPECT_TRUE(f.bannerTimer->isActive());
  d->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
  // Frame 2 needs two ticks, about 0.2 seconds; the long limit is there for a busy machine and
  // costs nothing otherwise.
  EXPECT_TRUE(QTest::qWaitFor([&] { return FrameShown(f, 0) >= 2; }, 10000));
  f.okButton->click();
  EXPECT_FALSE(f.bannerTimer->isActive());
  const int stopped = FrameShown(f, 0);
  // Long enough for three ticks if the timer were still running.
  QTest::qWait(300);
  EXPECT_EQ(FrameShown(f, 0), stopped);
}

TEST(DialogLogic, BannerCycleIs49Ticks) {
  int16_t tick = 0;
  std::vector<std::pair<int, int>> seen;
  for (int i = 0; i < 49 * 2; ++i) {
    // The function keeps no state: the caller hands in the last tick and stores the one it gets
    // back, as done here.
    const auto c = dialog::BannerAdvance(tick);
    tick = c.tick;
    seen.emplace_back(c.leftFrame, c.rightFrame);
  }
  // Two full rounds, so that the return from tick 49 to tick 1 is covered: i = 48 gives t = 49,
  // and i = 49 gives t = 1.
  for (int i = 0; i < 49 * 2; ++i) {
    const int t = i % 49 + 1;
    const int left = t <= 24 ? t : 0;
    // Zero means that the box is left as it is. On tick 49 both are zero, which is the pause
    // between two rounds.
    const int right = t >= 25 && t <= 48 ? t - 24 : 0;
    EXPECT_EQ(seen[size_t(i)], std::make_pair(left, right)) << "tick " << i + 1;
  }
}

// --- Placement and zoom --------------------------------------------------------

TEST(DialogLogic, PlacementArithmetic) {
  struct Case {
    // Screen and window in twips. The left edge is half of the spare width and the top a third of
    // the spare height: (15360 - 8295) / 2 = 3532.5, cut to 3532, and (11520 - 4275) / 3 = 2415.
    double sw, sh, ww, wh;
    long long left, top;
  } cases[] = {
      {15360, 11520, 8295, 4275, 3532, 2415},  // 1024 x 768
      {19200, 16200, 8295, 4275, 5452, 3975},  // 1280 x 1080
      {100.5, 0, 0, 0, 50, 0},                 // a half goes to the even 100
      {101.5, 0, 0, 0, 51, 0},                 // and to the even 102
      {8000, 3000, 8295, 4275, -147, -425},    // larger than the screen: toward zero
  };
  for (const Case& c : cases) {
    const auto p = dialog::PlaceTwips(c.sw, c.sh, c.ww, c.wh);
    EXPECT_EQ(p.left, c.left) << c.sw;
    EXPECT_EQ(p.top, c.top) << c.sh;
  }
  // Whole pixels, with the rest dropped: 3532 / 15 is 235.47. These two are the corner of the
  // window in the zoom test below.
  EXPECT_EQ(dialog::TwipsToPixels(3532), 235);
  EXPECT_EQ(dialog::TwipsToPixels(2415), 161);
}

TEST_F(DialogTest, DialogIsPlacedOnItsScreenByThatArithmetic) {
  auto d = Open();
  const QRect s = QGuiApplication::primaryScreen()->geometry();
  // The outer frame counts, not the client area, so a title bar and borders are included when the
  // window is placed.
  const QRect outer = d->frameGeometry();
  const auto p = dialog::PlaceTwips(s.width() * 15.0, s.height() * 15.0, outer.width() * 15.0,
                                    outer.height() * 15.0);
  // The arithmetic knows just sizes, so the screen's own corner is added; a primary screen need
  // not start at 0, 0.
  EXPECT_EQ(d->frameGeometry().topLeft(),
            s.topLeft() + QPoint(dialog::TwipsToPixels(p.left), dialog::TwipsToPixels(p.top)));
}

TEST(DialogLogic, ZoomStepsRunFromPointToRectangle) {
  const QRect point(QPoint(100, 50), QSize(0, 0));
  const QRect window(235, 161, 553, 285);
  const auto out = ZoomSteps(point, window, 12);
  // Twelve steps join thirteen rectangles, as both ends are part of the list.
  ASSERT_EQ(out.size(), 13u);
  EXPECT_EQ(out.front(), point);
  EXPECT_EQ(out.back(), window);
  for (size_t i = 1; i < out.size(); ++i) {
    // No step may turn back, or the outline would jitter on its way. Rounding may make two
    // neighbours equal, hence not a strict comparison.
    EXPECT_GE(out[i].width(), out[i - 1].width());
    EXPECT_GE(out[i].left(), out[i - 1].left());
  }
  const auto back = ZoomSteps(window, point, 12);
  EXPECT_EQ(back.back(), point);
}

TEST(DialogLogic, OnlyWebAddressesAreOpened) {
  EXPECT_TRUE(dialog::IsWebAddress(dialog::kDefaultHomePage));
  EXPECT_TRUE(dialog::IsWebAddress("http://example.test/a?b=c"));
  // Other schemes, plain paths and an address without a host. The last one matters because the
  // scheme alone would look right.
  for (const char* bad : {"", "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)",
                          "ftp://example.test/", "https://", "x-scheme://run"})
    EXPECT_FALSE(dialog::IsWebAddress(bad)) << bad;
}

// What a banner click hands to QDesktopServices: an address QUrl takes in
// strict mode (the mode it is opened in), with a host.
bool QUrlTakes(const std::string& address) {
  // isValid does not ask for a host, so that is checked separately; an address without one leads
  // nowhere on the web.
  const QUrl url(QString::fromUtf8(address.data(), qsizetype(address.size())), QUrl::StrictMode);
  return url.isValid() && !url.host().isEmpty();
}

// Makes UTF-8 of a single code point, including those above U+FFFF. Surrogates have no UTF-8 form
// and must not be passed in.
std::string Utf8(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

// The model's host rule against QUrl's, so that the two cannot drift apart:
// the same answer for the hosts below and for every ASCII character in a
// label; no host beyond ASCII that the model takes and QUrl refuses.
TEST(DialogLogic, HostsAreJudgedAsQUrlJudgesThem) {
  // Chosen around the edges of the rules: empty labels, hyphens, percent escapes, IPv6 and
  // versioned literals, zones, characters beyond ASCII, and a label of 63 letters beside one of
  // 64, the first that is too long.
  const std::string hosts[] = {
      "nivorelle.example",
      "a",
      "a.",
      "a_b",
      "_",
      "9",
      "1.2.3.400",
      "0x7f.1",
      "ab--c",
      "xn--zz",
      "XN--ZZ",
      "xn--",
      "xn--a-",
      "UPPER.Example",
      "-a",
      "a-",
      "a..b",
      ".a",
      ".",
      "..",
      "a b",
      "a~b",
      "a!b",
      "a%41",
      "%41",
      "a%2eb",
      "a%2db",
      "%2da",
      "a%2",
      "a%zz",
      "a%00b",
      "a%20b",
      "%E4%BE%8B",
      "%ff",
      "[::1]",
      "[::ffff:1.2.3.4]",
      "[1:2:3:4:5:6:7:8]",
      "[1::2::3]",
      "[1.2.3.4]",
      "[::1.2.3.04]",
      "[::00.0.0.0]",
      "[v1.x]",
      "[V1.x]",
      "[vF.a:b]",
      "[v12.x]",
      "[v.x]",
      "[v1.]",
      "[::1%25eth0]",
      "[::1%25]",
      "[::1%eth0]",
      "[%41::4]",
      "[1.8.8.8::]",
      "[1::1.2.3.4]",
      "[::1.2.3.4:1]",
      "[::%25%259.]",
      "[::1%25a%41]",
      "[::1%25%2525]",
      "[zz]",
      // Beyond ASCII: letters taken, U+FFFD and the like refused.
      "例え.jp",
      "ΑΘΗΝΑ",
      "Москва",
      "ゞヾー々〆〇",
      "例_え",
      "例え--x",
      "a\uFFFD"
      "b",
      "\uFFFD",
      "a\uE000",
      "㈱",
      "゛",
      "a\u3000b",
      std::string(63, 'a'),
      std::string(64, 'a'),
  };
  for (const std::string& h : hosts) {
    const std::string address = "http://" + h + "/";
    EXPECT_EQ(dialog::IsWebAddress(address), QUrlTakes(address)) << address;
  }

  // Every ASCII character but NUL (a value ends there) in every place.
  for (char c = 1; c > 0; ++c) {
    // With a signed char the step past 127 gives a negative value and ends the loop, so c runs
    // from 1 to 127.
    const std::string ch(1, c);
    // Alone, at the start, in the middle and at the end of a label, on either side of a dot, and
    // in the three bracketed forms. Characters such as / or @ end the host early or move it, and
    // both sides have to agree on that as well.
    for (const std::string& h : {ch, ch + "a", "a" + ch + "b", "a" + ch, "a." + ch, ch + ".a",
                                 "[" + ch + "]", "[::" + ch + "]", "[v1." + ch + "]"}) {
      const std::string address = "http://" + h + "/";
      EXPECT_EQ(dialog::IsWebAddress(address), QUrlTakes(address)) << int(c) << ": " << address;
    }
  }

  // Labels of letters about the 63-character limit of their "xn--" form.
  std::mt19937 random(7);
  // Both ends are included. The generator has a fixed seed, so each run tries the same labels and
  // a failure can be repeated.
  auto pick = [&](char32_t from, char32_t to) {
    return char32_t(from + random() % (to - from + 1));
  };
  for (int i = 0; i < 5000; ++i) {
    std::string label;
    // 12 to 35 characters. The "xn--" form spends more characters on letters that lie far apart in
    // Unicode, so mixing Latin, kanji, kana and Cyrillic brings labels of this length out on both
    // sides of 63.
    for (size_t n = 12 + random() % 24; n > 0; --n) {
      switch (random() % 5) {
        case 0: label += char(pick('a', 'z')); break;
        case 1: label += Utf8(pick(0x4E00, 0x9FA5)); break;
        case 2: label += Utf8(pick(0x3041, 0x3096)); break;
        case 3: label += Utf8(pick(0x30A1, 0x30FA)); break;
        default: label += Utf8(pick(0x0410, 0x044F));
      }
    }
    const std::string address = "http://" + label + ".jp/";
    EXPECT_EQ(dialog::IsWebAddress(address), QUrlTakes(address)) << address;
  }

  // Every other character, alone and inside a label.
  int taken = 0;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    for (const std::string& h : {Utf8(c), "a" + Utf8(c) + "b"}) {
      const std::string address = "http://" + h + "/";
      // Compared in one direction: the model may refuse more than QUrl does, but what it takes
      // QUrl must take too.
      if (!dialog::IsWebAddress(address)) continue;
      ++taken;
      EXPECT_TRUE(QUrlTakes(address)) << "U+" << std::hex << uint32_t(c);
    }
  }
  // taken counts addresses, and a character can give two. The kanji from U+4E00 to U+9FA5 are
  // 20902, or 41804 addresses. The bound keeps the loop from passing because the model refused
  // everything.
  EXPECT_GT(taken, 40000) << "the kana and kanji at least";

  // Taken by QUrl, refused by the model on purpose: symbols, forms IDNA
  // maps to others (full stops among them), a hyphen at either end of a
  // label beyond ASCII, zones and literals in forms the model does not read.
  for (const char* h :
       {"★.jp", "例.😀", "ｱ.jp", "Ａ.jp", "①.jp", "例え。jp", "-例.jp", "例-.jp", "xn--例"}) {
    const std::string address = std::string("http://") + h + "/";
    EXPECT_FALSE(dialog::IsWebAddress(address)) << address;
    // Holds the difference in place from the other side: should QUrl begin to refuse one of these,
    // it no longer belongs in this list.
    EXPECT_TRUE(QUrlTakes(address)) << address;
  }
}

// The Qt side has the last word: what Qt's strict parser refuses is not
// opened (the default is), nor what tolerant parsing would mend.
TEST(DialogLogic, TheOpenerTakesOnlyWhatItsOwnParserTakes) {
  const struct {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://nivorelle.example/", true},
      {"http://example.test/a?b=c#d", true},
      {"HTTP://Example.TEST/", true},
      {"http://[::1]:8080/x", true},
      {"http://[::ffff:1.2.3.4]/", true},
      {"http://[::1%25eth0]/", true},
      {"http://例え.jp/パス?問=答", true},
      {"http://a/x%20y", true},
      {"http://user:pw@host/", true},
      {"http://[1.8.8.8::]/", false},
      {"http://[::%25%259.]", false},
      {"http://%41/", false},
      {"http://a%2eb/", false},
      {"http://[::1%eth0]/", false},
      {"http://a/b c", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http://", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dialog::OpensAsWebAddress(c.address), c.opens) << c.address;
    // Asked for accepted addresses alone, since a refused one gives way to the default page and
    // its URL would say nothing about the case.
    if (c.opens) {
      EXPECT_TRUE(dialog::WebAddressUrl(c.address).isValid()) << c.address;
    }
  }
}

// --- Pictures ------------------------------------------------------------------

TEST(DialogPictures, CommittedPicturesAreWhatTheScriptMakes) {
  // Asks the very interpreter that runs the script below, as another python3 on the path might
  // have other modules.
  if (nvtest::Sh("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-pil is not installed";
  // The folder given at run time comes first; the one compiled in serves when the test is started
  // without it.
  std::string source = nvtest::SourceDir();
  if (source.empty()) source = NV_DLG_SOURCE_DIR;
  const std::string assets = source + "/assets/dialog";
  // Written to the test's own folder, so the committed pictures are read but not overwritten.
  const std::string out = TmpDir() + "/pictures";
  ASSERT_EQ(nvtest::Sh("/usr/bin/python3 '" + assets + "/make_dialog_pictures.py' '" + out + "'"),
            0);
  std::vector<std::string> names = {"radio_off.jpg", "radio_on.jpg", "hand.png", "icon.png"};
  // Two digits with a leading zero, from banner_01.jpg to banner_24.jpg; with the four above that
  // makes 28 files.
  for (int n = 1; n <= 24; ++n)
    names.push_back(QStringLiteral("banner_%1.jpg").arg(n, 2, 10, QLatin1Char('0')).toStdString());
  for (const std::string& name : names) {
    const std::string made = nvtest::ReadFile(out + "/" + name);
    // A file missing on both sides could read as two equal empty texts, so the script's output has
    // to exist before it is compared.
    ASSERT_FALSE(made.empty()) << name;
    EXPECT_EQ(made, nvtest::ReadFile(assets + "/" + name))
        << name << " differs from the script's output";
  }
}
