// The settings dialog in the user's language, one world per locale (see
// CMakeLists.txt): its captions are that language's translation (English
// without one), every caption lies inside its control's box at the layout's
// twips without running into another control, every glyph is there, and a
// picture of the dialog is kept beside the tests.
//   NV_DLG_LANGUAGE  the table's language the locale gives; empty: English
//   NV_DLG_SHOT      where the picture goes
#include <QFileDialog>
#include <QGlyphRun>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextLayout>

#include <cstdlib>
#include <memory>
#include <vector>

#include "launcher/core/texts.h"
#include "launcher/dialog/core/dialog_logic.h"
#include "launcher/dialog/core/dialog_texts.h"
#include "launcher/dialog/qt/qt_dialogs.h"
#include "launcher/translations/text_table.h"
#include "tests/launcher/dialog/qt/dialog_fixture.h"

using namespace nvdlgtest;
using namespace nv::launcher;
namespace t = nv::launcher::dialog::texts;

namespace {

std::string Language() {
  const char* l = std::getenv("NV_DLG_LANGUAGE");
  return l ? l : "";
}

// What the table says the text is in the world's language.
QString Expected(const Text& text) {
  const char* found = translations::TableLookup(Language(), text.context, text.source);
  return QString::fromUtf8(found ? found : text.source);
}

std::unique_ptr<SettingsDialog> Open() {
  auto d = std::make_unique<SettingsDialog>();
  Form(*d).bannerTimer->stop();
  return d;
}

struct Caption {
  QWidget* control;
  QString text;
  const char* name;
};

std::vector<Caption> Captions(const Form& f) {
  return {{f.musicFrame, f.musicFrame->title(), "Frame3"},
          {f.countFrame, f.countFrame->title(), "Frame2"},
          {f.musicCaptions[0], f.musicCaptions[0]->text(), "lbl_BGM(0)"},
          {f.musicCaptions[1], f.musicCaptions[1]->text(), "lbl_BGM(1)"},
          {f.musicCaptions[2], f.musicCaptions[2]->text(), "lbl_BGM(2)"},
          {f.repeatCaption, f.repeatCaption->text(), "lbl(14)"},
          {f.countLabel, f.countLabel->text(), "lbl_Num"},
          {f.countMeaning, f.countMeaning->text(), "Label1"},
          {f.fileButton, f.fileButton->text(), "Cmd_File"},
          {f.okButton, f.okButton->text(), "Cmd_Set"},
          {f.cancelButton, f.cancelButton->text(), "Cmd_Can"},
          {f.creditLine, f.creditLine->text(), "lbl(7)"}};
}

// The text laid out in the control's font, wrapping at width when given.
struct Laid {
  int lines = 0;
  qreal width = 0;   // widest line
  qreal height = 0;  // from the first line's top to the last one's bottom
  bool glyphsMissing = false;
};
Laid Layout(const QString& text, const QFont& font, qreal wrapWidth = -1) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(wrapWidth > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
  layout.setTextOption(option);
  Laid laid;
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (wrapWidth > 0) line.setLineWidth(wrapWidth);
    line.setPosition(QPointF(0, y));
    y += line.height();
    laid.width = std::max(laid.width, line.naturalTextWidth());
    ++laid.lines;
  }
  layout.endLayout();
  laid.height = y;
  for (const QGlyphRun& run : layout.glyphRuns())
    for (quint32 g : run.glyphIndexes()) laid.glyphsMissing |= g == 0;
  return laid;
}

}  // namespace

TEST_F(DialogTest, CaptionsSpeakTheLocalesLanguage) {
  auto d = Open();
  const Form f(*d);
  EXPECT_EQ(translations::TableLanguage(TextLanguage().toStdString()), Language())
      << "translation loaded: " << TextLanguage().toStdString();
  EXPECT_EQ(f.musicFrame->title(), Expected(t::kMusicFrame));
  EXPECT_EQ(f.musicCaptions[0]->text(), Expected(t::kNoMusic));
  EXPECT_EQ(f.musicCaptions[1]->text(), Expected(t::kAudioCd));
  EXPECT_EQ(f.musicCaptions[2]->text(), Expected(t::kMusicFile));
  EXPECT_EQ(f.repeatCaption->text(), Expected(t::kRepeatTrack));
  EXPECT_EQ(f.countFrame->title(), Expected(t::kCountFrame));
  EXPECT_EQ(f.countLabel->text(), Expected(t::kCount).arg(2000));
  EXPECT_EQ(f.countMeaning->text(), Expected(t::kCountMeaning));
  EXPECT_EQ(f.okButton->text(), Expected(t::kSet));
  EXPECT_EQ(f.cancelButton->text(), Expected(t::kCancel));
  // Names stay as they are in every language.
  EXPECT_EQ(d->windowTitle(), QString::fromUtf8(nv::kDialogWindowTitle));
  EXPECT_EQ(f.creditLine->text(), QStringLiteral("Designed by t-vosk Ver.1.0.0"));
  EXPECT_EQ(f.fileButton->text(), QStringLiteral("..."));

  // The file chooser: its title and filter, and Qt's own words in the same
  // language (English with the English captions).
  BgmMode = 2;
  auto d2 = Open();
  QString title, filter, qtWord;
  QObject::connect(d2.get(), &SettingsDialog::fileDialogAboutToShow, [&](QWidget* w) {
    auto* chooser = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(chooser, nullptr);
    title = chooser->windowTitle();
    filter = chooser->nameFilters().value(0);
    qtWord = QCoreApplication::translate("QFileDialog", "Look in:");
    QTimer::singleShot(0, chooser, &QFileDialog::reject);
  });
  d2->FileChoice();
  EXPECT_EQ(title, Expected(t::kFileTitle));
  EXPECT_EQ(filter, Expected(t::kFileFilter) + QStringLiteral(" (*.MP3 *.WAV)"));
  if (Language().empty()) {
    EXPECT_EQ(qtWord, QStringLiteral("Look in:"));
  } else {
    EXPECT_NE(qtWord, QStringLiteral("Look in:")) << "Qt's own dialogs are not translated";
  }
}

TEST_F(DialogTest, EveryCaptionFitsItsBox) {
  auto d = Open();
  const Form f(*d);
  // The layout is the same in every language.
  EXPECT_EQ(d->size(), QSize(547, 260));
  EXPECT_EQ(f.musicFrame->geometry(), QRect(12, 8, 197, 117));
  EXPECT_EQ(f.countFrame->geometry(), QRect(216, 8, 129, 117));
  EXPECT_EQ(f.countMeaning->geometry(), QRect(12, 64, 97, 33));
  EXPECT_EQ(f.countLabel->geometry(), QRect(12, 44, 99, 13));
  EXPECT_EQ(f.okButton->geometry(), QRect(140, 196, 89, 29));
  EXPECT_EQ(f.cancelButton->geometry(), QRect(316, 196, 89, 29));
  EXPECT_EQ(d->font().pointSizeF(), 9.75);

  for (const Caption& c : Captions(f)) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.text.toStdString());
    const QFont font = c.control->font();
    const QRect box = c.control->geometry();
    const bool wraps = c.control == f.countMeaning;
    const Laid laid = Layout(c.text, font, wraps ? box.width() : -1);
    EXPECT_FALSE(laid.glyphsMissing) << "missing glyphs in " << font.family().toStdString();
    if (!wraps) {
      EXPECT_EQ(laid.lines, 1);
    }
    if (wraps) {
      EXPECT_LE(laid.lines, 2);
    }

    // Inside its box: the text in the control, the control in its container.
    if (auto* group = qobject_cast<QGroupBox*>(c.control)) {
      QStyleOptionGroupBox option;
      option.initFrom(group);
      option.text = group->title();
      option.lineWidth = 1;
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, group);
      EXPECT_LE(laid.width, label.width());
      EXPECT_LE(label.right(), group->width() - 4) << "title runs into the frame's corner";
    } else if (qobject_cast<QPushButton*>(c.control)) {
      // Clear of the rounded rim and the focus rectangle (3 pixels in).
      EXPECT_LE(laid.width, box.width() - 8);
      EXPECT_LE(laid.height, box.height() - 6);
    } else {
      auto* label = qobject_cast<QLabel*>(c.control);
      ASSERT_NE(label, nullptr);
      EXPECT_LE(laid.width, label->contentsRect().width());
      if (wraps) {
        EXPECT_LE(laid.height, box.height());
      }
      // The ink of a one-line caption inside the box, where it is drawn.
      if (!wraps) {
        const QFontMetricsF fm(font);
        const qreal top = label->alignment() & Qt::AlignVCenter
                              ? (label->contentsRect().height() - fm.height()) / 2
                              : 0;
        const QRectF ink = fm.tightBoundingRect(c.text).translated(0, top + fm.ascent());
        EXPECT_GE(ink.top(), -1);
        EXPECT_LE(ink.bottom(), box.height() + 1);
      }
      const QWidget* parent = c.control->parentWidget();
      const QRect room = parent == d.get() ? d->rect() : parent->contentsRect();
      EXPECT_TRUE(room.contains(box))
          << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }
    // No other control under it.
    for (QObject* o : c.control->parentWidget()->children()) {
      auto* other = qobject_cast<QWidget*>(o);
      if (!other || other == c.control || other->isHidden() || other->isWindow()) continue;
      EXPECT_FALSE(other->geometry().intersects(box))
          << "runs into " << other->objectName().toStdString();
    }
  }
}

TEST_F(DialogTest, PictureKept) {
  const char* shot = std::getenv("NV_DLG_SHOT");
  if (!shot) GTEST_SKIP() << "no NV_DLG_SHOT";
  BillCount = 1000;
  BgmMode = 1;
  auto d = Open();
  d->show();
  for (int i = 0; i < 12; ++i) d->BannerStep();
  QApplication::processEvents();
  EXPECT_TRUE(d->grab().save(QString::fromUtf8(shot), "PNG")) << shot;
}
