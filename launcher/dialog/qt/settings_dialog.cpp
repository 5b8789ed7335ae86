#include "launcher/dialog/qt/settings_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <xcb/xcb.h>

#include <algorithm>
#include <optional>
#include <string>
#include <cstdlib>
#include <cstring>

#include "launcher/core/forms_rt.h"
#include "launcher/core/settings.h"
#include "launcher/core/texts.h"
#include "launcher/dialog/core/dialog_logic.h"
#include "launcher/dialog/core/dialog_model.h"
#include "launcher/dialog/core/dialog_texts.h"
#include "launcher/dialog/qt/rounded_button.h"
#include "launcher/dialog/qt/shadow_frame.h"
#include "launcher/dialog/qt/qt_dialogs.h"
#include "launcher/dialog/qt/web_address.h"
#include "launcher/dialog/qt/zoom.h"
#include "launcher/x11/qt_x_connection.h"
#include "platform/codepage.h"
#include "platform/contract.h"

namespace nv::launcher {

namespace {

using dialog::TwipsToPixels;

const QColor kFaceColour(224, 224, 224);

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
// A text in the user's language.
QString T(const Text& text) { return Q(Translate(text)); }

// A place given in twips, as pixels.
QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}
QPoint TwipsPos(int left, int top) { return QPoint(TwipsToPixels(left), TwipsToPixels(top)); }

QLabel* MakeLabel(QWidget* parent, const QString& caption) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setText(caption);
  return l;
}

void Autosize(QLabel* l, QPoint at) {
  l->adjustSize();
  l->move(at);
  // The fallback faces run a little wider than the face the layout was drawn
  // for: tighten a caption that its frame would cut, rather than lose glyphs.
  const QWidget* frame = l->parentWidget();
  const int room = frame ? frame->contentsRect().right() - 2 - at.x() : 0;
  for (qreal spacing = -0.25; frame && l->width() > room && spacing >= -1.0; spacing -= 0.25) {
    QFont tight = l->font();
    tight.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    l->setFont(tight);
    l->adjustSize();
  }
}

void SetFace(QWidget* w) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, kFaceColour);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(r);
  return a;
}

// The frame a window manager would put round a window like w (in device
// pixels), asked for with a stand-in window so that w itself is created
// only once it has its place. Nothing without a manager that answers.
std::optional<QMargins> FrameExtentsBeforeMap(QWidget* w) {
  xcb_connection_t* c = QtXConnection();
  if (!c) return std::nullopt;
  QWidget probe(nullptr, w->windowFlags());
  probe.setFixedSize(w->size());
  const auto window = static_cast<xcb_window_t>(probe.winId());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (!supported || !request || !extents) return std::nullopt;

  bool offered = false;
  if (auto* r = xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr)) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    const int n = xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t));
    offered = std::find(atoms, atoms + n, request) != atoms + n;
    free(r);
  }
  if (!offered) return std::nullopt;

  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = request;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
  // The manager answers by setting the property; a short wait is enough.
  for (int tries = 0; tries < 50; ++tries) {
    if (auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr)) {
      std::optional<QMargins> m;
      if (xcb_get_property_value_length(r) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
      }
      free(r);
      if (m) return m;
    }
    QThread::msleep(5);
  }
  return std::nullopt;
}

}  // namespace

QPixmap BannerFrame(int n) {
  return QPixmap(QStringLiteral(":/nv_dialog/banner_%1.jpg").arg(n, 2, 10, QLatin1Char('0')));
}
QPixmap RadioMark(bool chosen) {
  return QPixmap(chosen ? QStringLiteral(":/nv_dialog/radio_on.jpg")
                        : QStringLiteral(":/nv_dialog/radio_off.jpg"));
}
QPixmap HandPointerPicture() { return QPixmap(QStringLiteral(":/nv_dialog/hand.png")); }
QPixmap DialogIcon() { return QPixmap(QStringLiteral(":/nv_dialog/icon.png")); }

QFont DialogFont() {
  QFont f = QApplication::font();
  const QString language = TextLanguage();
  if (language.startsWith(QLatin1String("ja"))) {
    // The face the captions were laid out for, then Japanese gothics that a
    // Debian system has, so every caption (half-width katakana too) renders.
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                   QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  } else if (language.startsWith(QLatin1String("zh"))) {
    // Simplified Chinese faces, the lowest first: the count's box is only
    // 13 pixels high.
    f.setFamilies({QStringLiteral("Droid Sans Fallback"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei")});
  }
  f.setPointSizeF(9.75);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

// --- PressLabel, BannerBox ---------------------------------------------------

PressLabel::PressLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void PressLabel::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->button());
  event->accept();
}

BannerBox::BannerBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void BannerBox::setPicture(const QPixmap& picture) {
  picture_ = picture;
  if (!picture_.isNull()) resize(picture_.deviceIndependentSize().toSize());
  update();
}

void BannerBox::Clear() {
  // Nothing is ever drawn over the picture, so there is nothing to erase;
  // a repaint shows the box as it stands.
  update();
}

void BannerBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
}

void BannerBox::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void BannerBox::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) emit clicked();
}

// --- SettingsDialog ----------------------------------------------------------

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  launcher::PrepareQtDialogs();
  launcher::RestoreWhenIconified(this);
  BuildControls();
  Load();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::BuildControls() {
  setWindowTitle(QString::fromUtf8(kDialogWindowTitle));
  setWindowIcon(QIcon(DialogIcon()));
  setFont(DialogFont());
  // Message boxes and the file chooser take the same font.
  setAttribute(Qt::WA_WindowPropagation);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kFaceColour);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  setFixedSize(TwipsToPixels(8205), TwipsToPixels(3900));

  for (int n = 1; n <= 24; ++n) bannerFrames_[size_t(n)] = BannerFrame(n);
  radioMarks_[0] = RadioMark(false);
  radioMarks_[1] = RadioMark(true);

  panel_ = new ShadowFrame(this);
  panel_->setObjectName(QStringLiteral("GFXFrameX1"));
  panel_->setShadowDepth(7);
  panel_->setGeometry(TwipsRect(180, 180, 7935, 2715));

  musicFrame_ = new QGroupBox(T(dialog::texts::kMusicFrame), panel_);
  musicFrame_->setObjectName(QStringLiteral("Frame3"));
  musicFrame_->setGeometry(TwipsRect(180, 120, 2955, 1755));
  SetFace(musicFrame_);

  const Text choiceCaptions[3] = {dialog::texts::kNoMusic, dialog::texts::kAudioCd,
                                  dialog::texts::kMusicFile};
  const int choiceTop[3] = {660, 360, 960};
  for (int i = 0; i < 3; ++i) {
    musicMarks_[size_t(i)] = new PressLabel(musicFrame_);
    musicMarks_[size_t(i)]->setObjectName(QStringLiteral("Img_BGM(%1)").arg(i));
    musicMarks_[size_t(i)]->setGeometry(TwipsRect(180, choiceTop[i], 195, 195));
    musicMarks_[size_t(i)]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    musicCaptions_[size_t(i)] = new PressLabel(musicFrame_);
    musicCaptions_[size_t(i)]->setObjectName(QStringLiteral("lbl_BGM(%1)").arg(i));
    musicCaptions_[size_t(i)]->setText(T(choiceCaptions[i]));
    Autosize(musicCaptions_[size_t(i)], TwipsPos(420, choiceTop[i]));
    connect(musicMarks_[size_t(i)], &PressLabel::pressed, this, [this, i] { MusicChoice(i); });
    connect(musicCaptions_[size_t(i)], &PressLabel::pressed, this, [this, i] { MusicChoice(i); });
  }

  repeatTrackBox_ = new QComboBox(musicFrame_);
  repeatTrackBox_->setObjectName(QStringLiteral("BGM_Repeat"));
  repeatTrackBox_->setEditable(true);
  repeatTrackBox_->setInsertPolicy(QComboBox::NoInsert);
  repeatTrackBox_->setGeometry(TwipsRect(1200, 300, 615, 300));
  {
    QPalette p = repeatTrackBox_->palette();
    p.setColor(QPalette::Base, Qt::white);
    repeatTrackBox_->setPalette(p);
  }

  repeatCaption_ = MakeLabel(musicFrame_, T(dialog::texts::kRepeatTrack));
  repeatCaption_->setObjectName(QStringLiteral("lbl(14)"));
  Autosize(repeatCaption_, TwipsPos(1860, 360));

  fileButton_ = new RoundedButton(QStringLiteral("..."), musicFrame_);
  fileButton_->setObjectName(QStringLiteral("Cmd_File"));
  fileButton_->setGeometry(TwipsRect(180, 1260, 675, 375));
  connect(fileButton_, &QPushButton::clicked, this, &SettingsDialog::FileChoice);

  countFrame_ = new QGroupBox(T(dialog::texts::kCountFrame), panel_);
  countFrame_->setObjectName(QStringLiteral("Frame2"));
  countFrame_->setGeometry(TwipsRect(3240, 120, 1935, 1755));
  SetFace(countFrame_);

  countBar_ = new QScrollBar(Qt::Horizontal, countFrame_);
  countBar_->setObjectName(QStringLiteral("HS_Num"));
  countBar_->setGeometry(TwipsRect(180, 360, 1455, 255));
  countBar_->setRange(dialog::kCountMin, dialog::kCountMax);
  countBar_->setPageStep(dialog::kCountPage);
  countBar_->setSingleStep(1);
  countBar_->setValue(1000);
  // Qt's scroll bars take arrow keys the content-scrolling way round, where
  // Right lowers the value; for a count, Right and Up raise it.
  countBar_->setInvertedControls(false);
  // Change and scroll: the label follows the thumb while it is dragged.
  connect(countBar_, &QScrollBar::valueChanged, this, &SettingsDialog::CountLabelUpdate);
  connect(countBar_, &QScrollBar::sliderMoved, this, &SettingsDialog::CountLabelUpdate);

  countLabel_ = MakeLabel(countFrame_, QString());
  countLabel_->setObjectName(QStringLiteral("lbl_Num"));
  // Its box is one 13-pixel line: the Japanese gothic fits it from the top;
  // the taller faces of other languages sit centred on it, so that their
  // ink stays inside.
  countLabel_->setAlignment(Qt::AlignHCenter |
                            (TextLanguage().startsWith(QLatin1String("ja")) ? Qt::AlignTop
                                                                            : Qt::AlignVCenter));
  countLabel_->setGeometry(TwipsRect(180, 660, 1485, 195));

  countMeaning_ = MakeLabel(countFrame_, T(dialog::texts::kCountMeaning));
  countMeaning_->setObjectName(QStringLiteral("Label1"));
  countMeaning_->setWordWrap(true);
  countMeaning_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  countMeaning_->setGeometry(TwipsRect(180, 960, 1455, 495));

  fileNameLabel_ = MakeLabel(panel_, QString());
  fileNameLabel_->setObjectName(QStringLiteral("lbl_Fname"));
  fileNameLabel_->setFrameStyle(QFrame::Box | QFrame::Plain);
  fileNameLabel_->setLineWidth(1);
  fileNameLabel_->setWordWrap(true);
  fileNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fileNameLabel_->setGeometry(TwipsRect(180, 1920, 7395, 495));

  okButton_ = new RoundedButton(T(dialog::texts::kSet), this);
  okButton_->setObjectName(QStringLiteral("Cmd_Set"));
  okButton_->setGeometry(TwipsRect(2100, 2940, 1335, 435));
  connect(okButton_, &QPushButton::clicked, this, &SettingsDialog::Confirm);

  cancelButton_ = new RoundedButton(T(dialog::texts::kCancel), this);
  cancelButton_->setObjectName(QStringLiteral("Cmd_Can"));
  cancelButton_->setGeometry(TwipsRect(4740, 2940, 1335, 435));
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

  const QCursor hand(HandPointerPicture(), 12, 1);
  const int boxLeft[2] = {180, 6180};
  for (int i = 0; i < 2; ++i) {
    bannerBoxes_[size_t(i)] = new BannerBox(this);
    bannerBoxes_[size_t(i)]->setObjectName(QStringLiteral("Pic_m(%1)").arg(i));
    bannerBoxes_[size_t(i)]->setGeometry(TwipsRect(boxLeft[i], 2940, 1845, 780));
    bannerBoxes_[size_t(i)]->setCursor(hand);
    connect(bannerBoxes_[size_t(i)], &BannerBox::clicked, this, &SettingsDialog::OpenHomePage);
  }

  creditLine_ = MakeLabel(this, QStringLiteral("Designed by t-vosk Ver.1.0.0"));
  creditLine_->setObjectName(QStringLiteral("lbl(7)"));
  Autosize(creditLine_, TwipsPos(2100, 3480));

  bannerTimer_ = new QTimer(this);
  bannerTimer_->setObjectName(QStringLiteral("Timer1"));
  bannerTimer_->setInterval(100);
  connect(bannerTimer_, &QTimer::timeout, this, &SettingsDialog::BannerStep);

  setTabOrder(repeatTrackBox_, fileButton_);
  setTabOrder(fileButton_, countBar_);
  setTabOrder(countBar_, okButton_);
  setTabOrder(okButton_, cancelButton_);
}

void SettingsDialog::ShowMarks(int chosen) {
  for (auto* mark : musicMarks_) mark->setPixmap(radioMarks_[0]);
  if (chosen >= 0 && chosen <= 2) musicMarks_[size_t(chosen)]->setPixmap(radioMarks_[1]);
}

void SettingsDialog::ShowView() {
  repeatTrackBox_->setEnabled(view_.repeatEnabled);
  ShowMarks(view_.chosenMusic);
  fileButton_->setEnabled(view_.fileButtonEnabled);
  fileNameLabel_->setText(Q(view_.fileName));
  fileNameLabel_->setToolTip(Q(view_.fileName));
}

void SettingsDialog::Load() {
  bannerTick_ = 0;
  // Centred across the screen, a third of the way down.
  PlaceWindow();
  view_ = dialog::LoadView();
  ShowView();
  // The repeat track's text and the list of tracks. Adding the first entry
  // would replace the text with that entry's, so the text is set again
  // afterwards.
  const QString repeatText = Q(view_.repeatText);
  repeatTrackBox_->setEditText(repeatText);
  for (const std::string& item : view_.repeatItems) repeatTrackBox_->addItem(Q(item));
  repeatTrackBox_->setCurrentIndex(repeatTrackBox_->findText(repeatText, Qt::MatchExactly));
  repeatTrackBox_->setEditText(repeatText);
  countLabel_->setText(Q(view_.countCaption));
  if (view_.countValue) countBar_->setValue(*view_.countValue);

  // Qt's parser has the last word on what its opener is given.
  homePage_ = Q(dialog::OpensAsWebAddress(view_.homePage) ? view_.homePage
                                                          : dialog::kDefaultHomePage);

  bannerTimer_->start();

  // Where the pointer is now: the opening zoom starts there and the closing
  // zoom will end there.
  const QPoint pointer = QCursor::pos();
  ZoomPointX = int16_t(std::clamp(pointer.x(), -32768, 32767));
  ZoomPointY = int16_t(std::clamp(pointer.y(), -32768, 32767));
  KeepOutOfTaskBar();
  ZoomOpen(this, ZoomPointX, ZoomPointY, outerRect_);
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

void SettingsDialog::PlaceWindow() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  // The outer size counts the frame the window manager will add.
  QSize outer = frameGeometry().size();
  if (!isVisible()) {
    if (const auto frame = FrameExtentsBeforeMap(this)) {
      const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
      outer = size() + QSize(qRound((frame->left() + frame->right()) / ratio),
                             qRound((frame->top() + frame->bottom()) / ratio));
    }
  }
  const auto at = dialog::PlaceTwips(double(s.width()) * dialog::kTwipsPerPixel,
                                     double(s.height()) * dialog::kTwipsPerPixel,
                                     double(outer.width()) * dialog::kTwipsPerPixel,
                                     double(outer.height()) * dialog::kTwipsPerPixel);
  move(s.left() + TwipsToPixels(at.left), s.top() + TwipsToPixels(at.top));
  outerRect_ = QRect(pos(), outer);
}

void SettingsDialog::KeepOutOfTaskBar() {
  xcb_connection_t* c = QtXConnection();
  if (!c) return;
  const auto window = static_cast<xcb_window_t>(winId());
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t skip[2] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                              Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE) return;
  // Set before the window is mapped; Qt keeps these when it adds its own.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, 2, skip);
  xcb_flush(c);
}

void SettingsDialog::MusicChoice(int i) {
  if (i < 0 || i > 2) return;
  dialog::ChooseMusic(view_, i);
  ShowView();
}

void SettingsDialog::CountLabelUpdate() {
  // While dragging, the thumb's position runs ahead of the value.
  countLabel_->setText(Q(dialog::CountCaption(countBar_->isSliderDown() ? countBar_->sliderPosition()
                                                                        : countBar_->value())));
}

void SettingsDialog::FileChoice() {
  QFileDialog chooser(this, T(dialog::texts::kFileTitle), Q(BgmFolder));
  chooser.setObjectName(QStringLiteral("FileChooser"));
  // The built-in chooser matches the patterns without regard to case.
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setOption(QFileDialog::HideNameFilterDetails);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name need not exist.
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setNameFilter(T(dialog::texts::kFileFilter) + QStringLiteral(" (*.MP3 *.WAV)"));
  emit fileDialogAboutToShow(&chooser);
  if (chooser.exec() != QDialog::Accepted) return;
  const QStringList chosen = chooser.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return;
  TakeChosenFile(chosen.front());
}

bool SettingsDialog::TakeChosenFile(const QString& path) {
  const std::optional<std::string> refused = dialog::TakeChosenFile(view_, path.toStdString());
  if (refused) {
    QMessageBox box(QMessageBox::Warning, QLatin1String(kAppTitle), Q(*refused), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("RefusedFileMessage"));
    box.exec();
    return false;
  }
  ShowView();
  return true;
}

void SettingsDialog::Confirm() {
  const std::optional<std::string> failed =
      dialog::Confirm(countBar_->value(), repeatTrackBox_->currentText().toStdString());
  if (failed) {
    QMessageBox box(QMessageBox::Warning, QLatin1String(kAppTitle), Q(*failed), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("SaveFailedMessage"));
    box.exec();
  }
  accept();
}

void SettingsDialog::OpenHomePage() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  QDesktopServices::openUrl(dialog::WebAddressUrl(homePage_.toStdString()));
  QGuiApplication::restoreOverrideCursor();
}

void SettingsDialog::BannerStep() {
  const dialog::BannerChange c = dialog::BannerAdvance(bannerTick_);
  bannerTick_ = c.tick;
  if (c.leftFrame) bannerBoxes_[0]->setPicture(bannerFrames_[size_t(c.leftFrame)]);
  if (c.clearLeft) bannerBoxes_[0]->Clear();
  if (c.rightFrame) bannerBoxes_[1]->setPicture(bannerFrames_[size_t(c.rightFrame)]);
  if (c.clearRight) bannerBoxes_[1]->Clear();
}

void SettingsDialog::done(int result) {
  if (closing_) return;
  closing_ = true;
  bannerTimer_->stop();
  const bool wasVisible = isVisible();
  QDialog::done(result);
  if (wasVisible) ZoomClose(this, ZoomPointX, ZoomPointY);
}

}  // namespace nv::launcher
