// The settings dialog on Win32, from the system's standard controls, laid
// out in twips as the form has them. What the controls show and what a
// choice or a confirm does comes from the dialog model; this file only
// makes and drives the controls.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "launcher/core/settings.h"
#include "launcher/core/texts.h"
#include "launcher/dialog/core/dialog_logic.h"
#include "launcher/dialog/core/dialog_model.h"
#include "launcher/dialog/core/dialog_texts.h"
#include "launcher/dialog/core/show_settings_dialog.h"
#include "launcher/dialog/win32/control_ids.h"
#include "launcher/dialog/win32/dialog_resources.h"
#include "launcher/dialog/win32/zoom_win32.h"
#include "launcher/translations/text_table.h"
#include "platform/codepage.h"
#include "platform/contract.h"
#include "platform/program_path.h"
#include "platform/win32/win_text.h"

namespace nv::launcher {

namespace {

namespace id = win32dlg;
using dialog::TwipsToPixels;

// Window class names other programs may look for: they keep their names.
const wchar_t kDialogClass[] = L"NvTavorineP";
const wchar_t kOwnerClass[] = L"NvTavorinePOwner";
constexpr UINT_PTR kBannerTimer = 1;
constexpr UINT kBannerPeriodMs = 100;
constexpr COLORREF kFaceColour = RGB(224, 224, 224);
constexpr COLORREF kPanelColour = RGB(246, 246, 244);
constexpr int kShadowDepth = 7;
// The file chooser's buffers, as the form gives them.
constexpr DWORD kFileBuffer = 255;

// A place in twips inside a container whose own place is (left, top).
struct Twips {
  int left, top, width, height;
};
constexpr Twips kPanelPlace{180, 180, 7935, 2715};
constexpr Twips kMusicFramePlace{180, 120, 2955, 1755};   // in the panel
constexpr Twips kCountFramePlace{3240, 120, 1935, 1755};  // in the panel

RECT PixelRect(const Twips& t, int originX = 0, int originY = 0) {
  const int l = originX + TwipsToPixels(t.left), tp = originY + TwipsToPixels(t.top);
  return RECT{l, tp, l + TwipsToPixels(t.width), tp + TwipsToPixels(t.height)};
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// A picture from the program's resources; nullptr when it is missing.
HBITMAP Picture(int resource) {
  return static_cast<HBITMAP>(LoadImageW(Instance(), MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0,
                                         LR_CREATEDIBSECTION));
}

std::string TextOf(HWND w) {
  const int n = GetWindowTextLengthW(w);
  std::wstring text(size_t(n > 0 ? n : 0) + 1, L'\0');
  const int got = GetWindowTextW(w, text.data(), int(text.size()));
  text.resize(size_t(got > 0 ? got : 0));
  return Utf8(text);
}

void SetText(HWND w, const std::string& utf8) { SetWindowTextW(w, Wide(utf8).c_str()); }

HFONT Font(const wchar_t* face, int height, BYTE charset) {
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, face);
}

// The face the font really got (a system may stand another in for it).
std::wstring FaceOf(HFONT font) {
  wchar_t face[LF_FACESIZE] = {};
  if (HDC dc = GetDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, font);
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  return face;
}

// The captions' font at 9.75 points. Japanese: the gothic face the form was
// laid out for; where the system stands another face in for it (Wine gives
// its fixed-pitch IPA gothic, wider than the layout allows), the
// proportional IPA gothic takes its place. Simplified Chinese: the system's
// Chinese UI faces. Others: the system's dialog face.
HFONT DialogFont() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  const int height = -MulDiv(975, dpi, 7200);
  const std::string& language = translations::TableLanguageInUse();
  if (language.rfind("zh", 0) == 0) {
    for (const wchar_t* face : {L"Microsoft YaHei", L"SimSun", L"Noto Sans CJK SC"}) {
      HFONT font = Font(face, height, GB2312_CHARSET);
      if (font && FaceOf(font) == face) return font;
      if (font) DeleteObject(font);
    }
    return Font(L"SimSun", height, GB2312_CHARSET);
  }
  if (language != "ja") return Font(L"MS Shell Dlg 2", height, DEFAULT_CHARSET);
  const wchar_t kLaidOutFace[] = L"ＭＳ Ｐゴシック";
  HFONT font = Font(kLaidOutFace, height, SHIFTJIS_CHARSET);
  if (!font || FaceOf(font) == kLaidOutFace) return font;
  for (const wchar_t* standIn : {L"IPAPGothic", L"IPA Pゴシック"}) {
    HFONT other = Font(standIn, height, SHIFTJIS_CHARSET);
    if (other && FaceOf(other) == standIn) {
      DeleteObject(font);
      return other;
    }
    if (other) DeleteObject(other);
  }
  return font;
}

// A text for the ANSI file chooser in the system's code page; the English
// source when the translation has no form there.
std::optional<std::string> Ansi(const std::string& utf8, const char* source) {
  for (const std::string& text : {utf8, std::string(source)}) {
    const std::wstring wide = Wide(text);
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                                      nullptr, 0, nullptr, &lost);
    if (n <= 0 || lost) continue;
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
  }
  return std::nullopt;
}

class SettingsDialog {
 public:
  SettingsDialog();
  ~SettingsDialog();
  void ShowModal();

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK PressProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK BannerProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT m, WPARAM wp, LPARAM lp);

  bool Create();
  void BuildControls();
  HWND Control(const wchar_t* cls, const std::string& text, DWORD style, const RECT& r, int ctl,
               DWORD exStyle = 0);
  HWND Label(const std::string& text, int x, int y, int ctl, int room);
  void Load();
  void PlaceWindow();
  void ShowView();
  void MusicChoice(int i);
  void CountLabelUpdate(int value);
  void Scroll(WPARAM wp);
  void FileChoice();
  void Confirm();
  void OpenHomePage();
  void BannerStep();
  void Paint();
  void Close();
  void Warn(const std::string& message);

  HWND owner_ = nullptr;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH faceBrush_ = nullptr, panelBrush_ = nullptr, blackBrush_ = nullptr;
  HCURSOR hand_ = nullptr;
  bool busy_ = false;  // the application's pointer is the hourglass
  bool closing_ = false;
  bool closed_ = false;

  dialog::DialogView view_;
  int16_t bannerTick_ = 0;

  // The controls; control_ids.h gives their form names.
  HWND musicFrame_ = nullptr, countFrame_ = nullptr;
  std::array<HWND, 3> musicMarks_{}, musicCaptions_{};
  HWND repeatTrackBox_ = nullptr, repeatCaption_ = nullptr, fileButton_ = nullptr;
  HWND countBar_ = nullptr, countLabel_ = nullptr, countMeaning_ = nullptr, fileNameLabel_ = nullptr;
  HWND okButton_ = nullptr, cancelButton_ = nullptr, creditLine_ = nullptr;
  std::array<HWND, 2> bannerBoxes_{};
  std::array<HBITMAP, 25> bannerFrames_{};  // frames 1..24 (0 unused)
  std::array<HBITMAP, 2> radioMarks_{};     // 0 not chosen, 1 chosen
};

SettingsDialog::SettingsDialog() {
  faceBrush_ = CreateSolidBrush(kFaceColour);
  panelBrush_ = CreateSolidBrush(kPanelColour);
  blackBrush_ = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  font_ = DialogFont();
  hand_ = LoadCursorW(Instance(), MAKEINTRESOURCEW(NV_DLG_HAND_CURSOR));
  if (!hand_) hand_ = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));  // IDC_HAND
  for (int n = 1; n <= 24; ++n) bannerFrames_[size_t(n)] = Picture(NV_DLG_BANNER_FIRST + n - 1);
  radioMarks_[0] = Picture(NV_DLG_RADIO_OFF);
  radioMarks_[1] = Picture(NV_DLG_RADIO_ON);
}

SettingsDialog::~SettingsDialog() {
  if (window_) DestroyWindow(window_);
  if (owner_) DestroyWindow(owner_);
  for (HBITMAP b : bannerFrames_)
    if (b) DeleteObject(b);
  for (HBITMAP b : radioMarks_)
    if (b) DeleteObject(b);
  if (font_) DeleteObject(font_);
  DeleteObject(faceBrush_);
  DeleteObject(panelBrush_);
  // The cursor is a shared resource: the system frees it.
}

bool SettingsDialog::Create() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = nullptr;  // WM_ERASEBKGND: the brush is this dialog's own
  wc.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(1));
  wc.lpszClassName = kDialogClass;
  RegisterClassExW(&wc);  // fails harmlessly when a second dialog registers it again
  WNDCLASSEXW oc{};
  oc.cbSize = sizeof oc;
  oc.lpfnWndProc = DefWindowProcW;
  oc.hInstance = Instance();
  oc.lpszClassName = kOwnerClass;
  RegisterClassExW(&oc);

  // A hidden owner keeps the dialog off the task bar and its caption as it is.
  owner_ = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance(),
                           nullptr);
  // Fixed single border, a close box, no minimise or maximise box.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
  RECT outer{0, 0, TwipsToPixels(8205), TwipsToPixels(3900)};
  AdjustWindowRectEx(&outer, style, FALSE, 0);
  window_ = CreateWindowExW(0, kDialogClass, Wide(kDialogWindowTitle).c_str(), style, 0, 0,
                            outer.right - outer.left, outer.bottom - outer.top, owner_, nullptr,
                            Instance(), this);
  return window_ != nullptr;
}

HWND SettingsDialog::Control(const wchar_t* cls, const std::string& text, DWORD style,
                             const RECT& r, int ctl, DWORD exStyle) {
  HWND c = CreateWindowExW(exStyle, cls, Wide(text).c_str(),
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, window_,
                           reinterpret_cast<HMENU>(INT_PTR(ctl)), Instance(), nullptr);
  if (c && font_) SendMessageW(c, WM_SETFONT, WPARAM(font_), FALSE);
  return c;
}

// A caption sized to its text, at (x, y) in pixels. One that would run
// over its frame's edge (room pixels from x) is set a little tighter, as
// far as a pixel between characters, rather than lose its last glyphs.
HWND SettingsDialog::Label(const std::string& text, int x, int y, int ctl, int room) {
  SIZE size{0, 0};
  int extra = 0;
  const std::wstring wide = Wide(text);
  if (HDC dc = GetDC(window_)) {
    HGDIOBJ old = SelectObject(dc, font_);
    for (extra = 0; extra >= -1; --extra) {
      SetTextCharacterExtra(dc, extra);
      GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
      if (size.cx + 1 <= room) break;
    }
    extra = std::max(extra, -1);
    SetTextCharacterExtra(dc, 0);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
  }
  const int width = std::min<int>(size.cx + 1, std::max(room, 1));
  HWND c = Control(L"STATIC", text, SS_LEFT | SS_NOPREFIX | SS_NOTIFY,
                   RECT{x, y, x + width, y + std::max<int>(size.cy, 1)}, ctl);
  // Kept for its drawing (WM_CTLCOLORSTATIC hands over the DC it draws with).
  if (c && extra) SetPropW(c, L"NvExtra", reinterpret_cast<HANDLE>(INT_PTR(extra - 16)));
  return c;
}

void SettingsDialog::BuildControls() {
  const RECT panel = PixelRect(kPanelPlace);
  const RECT musicRect = PixelRect(kMusicFramePlace, panel.left, panel.top);
  const RECT countRect = PixelRect(kCountFramePlace, panel.left, panel.top);
  auto in = [](const RECT& frame, const Twips& t) { return PixelRect(t, frame.left, frame.top); };
  const int musicRoom = int(musicRect.right) - 2;

  // Marks and their captions, both pressable.
  const Text choiceCaptions[3] = {dialog::texts::kNoMusic, dialog::texts::kAudioCd,
                                  dialog::texts::kMusicFile};
  const int choiceTop[3] = {660, 360, 960};
  for (int i = 0; i < 3; ++i) {
    musicMarks_[size_t(i)] = Control(L"STATIC", "", SS_BITMAP | SS_NOTIFY,
                                     in(musicRect, {180, choiceTop[i], 195, 195}),
                                     id::kMusicMark0 + i);
    const RECT at = in(musicRect, {420, choiceTop[i], 0, 0});
    musicCaptions_[size_t(i)] = Label(Translate(choiceCaptions[i]), at.left, at.top,
                                      id::kMusicCaption0 + i, musicRoom - int(at.left));
    for (HWND c : {musicMarks_[size_t(i)], musicCaptions_[size_t(i)]}) {
      if (!c) continue;
      SetPropW(c, L"NvChoice", reinterpret_cast<HANDLE>(INT_PTR(i + 1)));
      SetPropW(c, L"NvProc",
               reinterpret_cast<HANDLE>(SetWindowLongPtrW(c, GWLP_WNDPROC, LONG_PTR(PressProc))));
    }
  }

  // The repeat track: editable, an empty entry and 1 to 30. The height
  // given to a combo box includes its open list.
  RECT combo = in(musicRect, {1200, 300, 615, 300});
  combo.bottom += 12 * 15;
  repeatTrackBox_ = Control(L"COMBOBOX", "",
                            CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, combo,
                            id::kRepeatTrackBox);
  {
    const RECT at = in(musicRect, {1860, 360, 0, 0});
    repeatCaption_ = Label(Translate(dialog::texts::kRepeatTrack), at.left, at.top,
                           id::kRepeatCaption, musicRoom - int(at.left));
  }
  fileButton_ = Control(L"BUTTON", "...", BS_PUSHBUTTON | WS_TABSTOP,
                        in(musicRect, {180, 1260, 675, 375}), id::kFileButton);

  countBar_ = Control(L"SCROLLBAR", "", SBS_HORZ | WS_TABSTOP, in(countRect, {180, 360, 1455, 255}),
                      id::kCountBar);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_POS;
  si.nMin = dialog::kCountMin;
  si.nMax = dialog::kCountMax;
  si.nPos = 1000;
  SetScrollInfo(countBar_, SB_CTL, &si, FALSE);
  countLabel_ = Control(L"STATIC", "", SS_CENTER | SS_NOPREFIX,
                        in(countRect, {180, 660, 1485, 195}), id::kCountLabel);
  countMeaning_ = Control(L"STATIC", Translate(dialog::texts::kCountMeaning), SS_LEFT | SS_NOPREFIX,
                          in(countRect, {180, 960, 1455, 495}), id::kCountMeaning);

  fileNameLabel_ = Control(L"STATIC", "", SS_LEFT | SS_NOPREFIX | WS_BORDER,
                           PixelRect({180, 1920, 7395, 495}, panel.left, panel.top),
                           id::kFileNameLabel);

  okButton_ = Control(L"BUTTON", Translate(dialog::texts::kSet), BS_PUSHBUTTON | WS_TABSTOP,
                      PixelRect({2100, 2940, 1335, 435}), id::kOkButton);
  cancelButton_ = Control(L"BUTTON", Translate(dialog::texts::kCancel), BS_PUSHBUTTON | WS_TABSTOP,
                          PixelRect({4740, 2940, 1335, 435}), id::kCancelButton);

  // The banner boxes: black until their first frame, then the frame's size.
  const int boxLeft[2] = {180, 6180};
  for (int i = 0; i < 2; ++i) {
    bannerBoxes_[size_t(i)] = Control(L"STATIC", "", SS_BITMAP | SS_NOTIFY,
                                      PixelRect({boxLeft[i], 2940, 1845, 780}), id::kBannerBox0 + i);
    if (HWND c = bannerBoxes_[size_t(i)]) {
      SetPropW(c, L"NvProc",
               reinterpret_cast<HANDLE>(SetWindowLongPtrW(c, GWLP_WNDPROC, LONG_PTR(BannerProc))));
    }
  }
  {
    const RECT at = PixelRect({2100, 3480, 0, 0});
    creditLine_ = Label("Designed by t-vosk Ver.1.0.0", at.left, at.top, id::kCreditLine,
                        TwipsToPixels(8205) - int(at.left));
  }

  // The frames last, so they lie under the controls they hold.
  musicFrame_ = Control(L"BUTTON", Translate(dialog::texts::kMusicFrame), BS_GROUPBOX, musicRect,
                        id::kMusicFrame);
  countFrame_ = Control(L"BUTTON", Translate(dialog::texts::kCountFrame), BS_GROUPBOX, countRect,
                        id::kCountFrame);
  for (HWND f : {musicFrame_, countFrame_})
    if (f) SetWindowPos(f, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SettingsDialog::PlaceWindow() {
  RECT outer{};
  if (!GetWindowRect(window_, &outer)) return;
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  if (screenW <= 0 || screenH <= 0) return;
  const auto at = dialog::PlaceTwips(double(screenW) * dialog::kTwipsPerPixel,
                                     double(screenH) * dialog::kTwipsPerPixel,
                                     double(outer.right - outer.left) * dialog::kTwipsPerPixel,
                                     double(outer.bottom - outer.top) * dialog::kTwipsPerPixel);
  SetWindowPos(window_, nullptr, TwipsToPixels(at.left), TwipsToPixels(at.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The music choice as the view has it: the marks, and the track box or the
// file button.
void SettingsDialog::ShowView() {
  for (int i = 0; i < 3; ++i) {
    const bool chosen = i == view_.chosenMusic;
    if (musicMarks_[size_t(i)] && radioMarks_[chosen ? 1 : 0])
      SendMessageW(musicMarks_[size_t(i)], STM_SETIMAGE, IMAGE_BITMAP,
                   LPARAM(radioMarks_[chosen ? 1 : 0]));
  }
  EnableWindow(repeatTrackBox_, view_.repeatEnabled);
  EnableWindow(fileButton_, view_.fileButtonEnabled);
}

void SettingsDialog::Load() {
  view_ = dialog::LoadView();
  bannerTick_ = 0;
  // Centred across the screen, a third of the way down.
  PlaceWindow();
  ShowView();
  for (const std::string& item : view_.repeatItems)
    SendMessageW(repeatTrackBox_, CB_ADDSTRING, 0, LPARAM(Wide(item).c_str()));
  SetText(repeatTrackBox_, view_.repeatText);
  SetText(fileNameLabel_, view_.fileName);
  SetText(countLabel_, view_.countCaption);
  // The scroll bar keeps its 1000 for a stored count outside its range.
  if (view_.countValue) SetScrollPos(countBar_, SB_CTL, *view_.countValue, TRUE);

  SetTimer(window_, kBannerTimer, kBannerPeriodMs, nullptr);

  // Where the pointer is now: the opening zoom starts there, the closing
  // zoom will end there.
  POINT p{};
  if (GetCursorPos(&p)) {
    ZoomPointX = int16_t(std::clamp<LONG>(p.x, -32768, 32767));
    ZoomPointY = int16_t(std::clamp<LONG>(p.y, -32768, 32767));
  } else {
    ZoomPointX = ZoomPointY = 0;
  }
  ZoomOpen(window_, ZoomPointX, ZoomPointY);
  busy_ = false;
}

void SettingsDialog::MusicChoice(int i) {
  dialog::ChooseMusic(view_, i);
  ShowView();
}

void SettingsDialog::CountLabelUpdate(int value) {
  SetText(countLabel_, dialog::CountCaption(value));
}

// The count's scroll bar: a step of 1 at the arrows, 100 in the track, and
// the label following the thumb while it is dragged.
void SettingsDialog::Scroll(WPARAM wp) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS | SIF_TRACKPOS | SIF_RANGE;
  if (!GetScrollInfo(countBar_, SB_CTL, &si)) return;
  int pos = si.nPos;
  switch (LOWORD(wp)) {
    case SB_LINELEFT: pos -= 1; break;
    case SB_LINERIGHT: pos += 1; break;
    case SB_PAGELEFT: pos -= dialog::kCountPage; break;
    case SB_PAGERIGHT: pos += dialog::kCountPage; break;
    case SB_LEFT: pos = si.nMin; break;
    case SB_RIGHT: pos = si.nMax; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    default: return;
  }
  pos = std::clamp(pos, si.nMin, si.nMax);
  if (pos != si.nPos) SetScrollPos(countBar_, SB_CTL, pos, TRUE);
  CountLabelUpdate(pos);
}

void SettingsDialog::Warn(const std::string& message) {
  MessageBoxW(window_, Wide(message).c_str(), Wide(kAppTitle).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void SettingsDialog::FileChoice() {
  // A click sent to the button reaches it even while it is disabled.
  if (!view_.fileButtonEnabled) return;
  std::optional<std::string> filter = Ansi(Translate(dialog::texts::kFileFilter),
                                           dialog::texts::kFileFilter.source);
  if (filter) *filter += std::string(1, '\0') + "*.MP3;*.WAV" + '\0';
  const std::optional<std::string> title = Ansi(Translate(dialog::texts::kFileTitle),
                                                dialog::texts::kFileTitle.source);
  const std::string folder = FileSystemName(BgmFolder);
  std::string file(kFileBuffer, '\0'), fileTitle(kFileBuffer, '\0');
  OPENFILENAMEA ofn{};
  // The size of this system's structure: the form's 76 is that of 32-bit
  // systems, which a 64-bit one refuses.
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window_;
  ofn.hInstance = Instance();
  ofn.lpstrFilter = filter ? filter->c_str() : nullptr;
  ofn.nFilterIndex = 0;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = kFileBuffer;
  ofn.lpstrFileTitle = fileTitle.data();
  ofn.nMaxFileTitle = kFileBuffer;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title ? title->c_str() : nullptr;
  ofn.Flags = 0;
  if (GetOpenFileNameA(&ofn) <= 0) return;
  const std::string chosen = FromFileSystemName(std::string(file.c_str()));
  if (chosen.empty()) return;
  if (const std::optional<std::string> refused = dialog::TakeChosenFile(view_, chosen)) {
    Warn(*refused);
    return;
  }
  SetText(fileNameLabel_, view_.fileName);
}

void SettingsDialog::Confirm() {
  if (closing_) return;
  const int count = GetScrollPos(countBar_, SB_CTL);
  if (const std::optional<std::string> failed = dialog::Confirm(count, TextOf(repeatTrackBox_)))
    Warn(*failed);
  Close();
}

void SettingsDialog::OpenHomePage() {
  busy_ = true;
  HCURSOR before = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  // Only a web address is ever handed to the shell (the model sees to it).
  if (const std::optional<std::string> address = Utf8ToCp932(view_.homePage);
      address && !address->empty()) {
    ShellExecuteA(window_, "open", address->c_str(), "", "", SW_SHOWNORMAL);
  }
  busy_ = false;
  SetCursor(before);
}

void SettingsDialog::BannerStep() {
  const dialog::BannerChange c = dialog::BannerAdvance(bannerTick_);
  bannerTick_ = c.tick;
  // A cleared box keeps its frame: nothing is ever drawn over it.
  if (c.leftFrame && bannerFrames_[size_t(c.leftFrame)])
    SendMessageW(bannerBoxes_[0], STM_SETIMAGE, IMAGE_BITMAP,
                 LPARAM(bannerFrames_[size_t(c.leftFrame)]));
  if (c.rightFrame && bannerFrames_[size_t(c.rightFrame)])
    SendMessageW(bannerBoxes_[1], STM_SETIMAGE, IMAGE_BITMAP,
                 LPARAM(bannerFrames_[size_t(c.rightFrame)]));
}

// The shadowed panel and the frames' faces; the controls draw themselves
// over it.
void SettingsDialog::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  if (!dc) return;
  RECT panel = PixelRect(kPanelPlace);
  panel.right -= kShadowDepth;
  panel.bottom -= kShadowDepth;
  // The panel cast k pixels down and right, outermost first, each one a
  // shade darker: a pixel d pixels beyond the edge gets depth - d + 1 layers
  // of faint black, so the shadow fades outwards.
  for (int k = kShadowDepth; k >= 1; --k) {
    double shade = 1.0;
    for (int layer = 0; layer < kShadowDepth - k + 1; ++layer) shade *= 1.0 - 22.0 / 255.0;
    const int v = int(224 * shade + 0.5);
    HBRUSH b = CreateSolidBrush(RGB(v, v, v));
    RECT r = panel;
    OffsetRect(&r, k, k);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  FillRect(dc, &panel, panelBrush_);
  HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, grey);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, panel.left, panel.top, panel.right, panel.bottom);
  SelectObject(dc, white);
  MoveToEx(dc, panel.left + 1, panel.bottom - 2, nullptr);
  LineTo(dc, panel.left + 1, panel.top + 1);
  LineTo(dc, panel.right - 1, panel.top + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(grey);
  DeleteObject(white);
  for (const Twips& f : {kMusicFramePlace, kCountFramePlace}) {
    const RECT r = PixelRect(f, PixelRect(kPanelPlace).left, PixelRect(kPanelPlace).top);
    FillRect(dc, &r, faceBrush_);
  }
  EndPaint(window_, &ps);
}

void SettingsDialog::Close() {
  if (closing_) return;
  closing_ = true;
  KillTimer(window_, kBannerTimer);
  // Back to the point read at load, as the window goes.
  ZoomClose(window_, ZoomPointX, ZoomPointY);
  DestroyWindow(window_);
}

LRESULT CALLBACK SettingsDialog::Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_NCCREATE) {
    auto* self = static_cast<SettingsDialog*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(self));
    self->window_ = w;
  }
  auto* self = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  if (!self) return DefWindowProcW(w, m, wp, lp);
  return self->Handle(m, wp, lp);
}

// Marks and their captions: a press of any mouse button chooses.
LRESULT CALLBACK SettingsDialog::PressProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const auto old = reinterpret_cast<WNDPROC>(GetPropW(w, L"NvProc"));
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: {
      const int i = int(reinterpret_cast<INT_PTR>(GetPropW(w, L"NvChoice"))) - 1;
      if (auto* self = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(GetParent(w),
                                                                           GWLP_USERDATA))) {
        self->MusicChoice(i);
      }
      return 0;
    }
    case WM_NCDESTROY:
      RemovePropW(w, L"NvChoice");
      RemovePropW(w, L"NvProc");
      SetWindowLongPtrW(w, GWLP_WNDPROC, LONG_PTR(old));
      break;
  }
  return old ? CallWindowProcW(old, w, m, wp, lp) : DefWindowProcW(w, m, wp, lp);
}

// Banner boxes: a click is a left press and release over the box.
LRESULT CALLBACK SettingsDialog::BannerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const auto old = reinterpret_cast<WNDPROC>(GetPropW(w, L"NvProc"));
  switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: SetCapture(w); return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != w) return 0;
      ReleaseCapture();
      RECT r{};
      GetClientRect(w, &r);
      const POINT p{short(LOWORD(lp)), short(HIWORD(lp))};
      if (PtInRect(&r, p)) {
        if (auto* self = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(GetParent(w),
                                                                             GWLP_USERDATA))) {
          self->OpenHomePage();
        }
      }
      return 0;
    }
    case WM_NCDESTROY:
      RemovePropW(w, L"NvProc");
      SetWindowLongPtrW(w, GWLP_WNDPROC, LONG_PTR(old));
      break;
  }
  return old ? CallWindowProcW(old, w, m, wp, lp) : DefWindowProcW(w, m, wp, lp);
}

LRESULT SettingsDialog::Handle(UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(window_, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, faceBrush_);
      return 1;
    }
    case WM_PAINT: Paint(); return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Black text on the face the control lies on.
      HDC dc = reinterpret_cast<HDC>(wp);
      const HWND c = reinterpret_cast<HWND>(lp);
      SetTextColor(dc, RGB(0, 0, 0));
      if (HANDLE extra = GetPropW(c, L"NvExtra")) {
        SetTextCharacterExtra(dc, int(reinterpret_cast<INT_PTR>(extra)) + 16);
      }
      if (c == bannerBoxes_[0] || c == bannerBoxes_[1]) {
        SetBkColor(dc, RGB(0, 0, 0));
        return LRESULT(blackBrush_);
      }
      if (c == fileNameLabel_) {
        SetBkColor(dc, kPanelColour);
        return LRESULT(panelBrush_);
      }
      if (c == repeatTrackBox_ || GetParent(c) == repeatTrackBox_) break;  // its own colours
      SetBkColor(dc, kFaceColour);
      return LRESULT(faceBrush_);
    }
    case WM_SETCURSOR: {
      const HWND over = reinterpret_cast<HWND>(wp);
      if (busy_) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
        return TRUE;
      }
      if (hand_ && (over == bannerBoxes_[0] || over == bannerBoxes_[1])) {
        SetCursor(hand_);
        return TRUE;
      }
      break;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lp) == countBar_) Scroll(wp);
      return 0;
    case WM_TIMER:
      if (wp == kBannerTimer) BannerStep();
      return 0;
    case DM_GETDEFID: {
      // No default button: Enter acts on the focused button only.
      const HWND focus = GetFocus();
      if (focus == fileButton_ || focus == okButton_ || focus == cancelButton_)
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
      return 0;
    }
    case WM_COMMAND: {
      const int ctl = LOWORD(wp);
      const int code = HIWORD(wp);
      if (ctl == IDCANCEL) {  // Esc
        Close();
      } else if (code == BN_CLICKED && ctl == id::kOkButton) {
        Confirm();
      } else if (code == BN_CLICKED && ctl == id::kCancelButton) {
        Close();
      } else if (code == BN_CLICKED && ctl == id::kFileButton) {
        FileChoice();
      }
      return 0;
    }
    case WM_CLOSE:  // the close box, Alt+F4
      Close();
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kBannerTimer);
      for (HWND c :
           {musicCaptions_[0], musicCaptions_[1], musicCaptions_[2], repeatCaption_, creditLine_})
        if (c) RemovePropW(c, L"NvExtra");
      closed_ = true;
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      break;
  }
  return DefWindowProcW(window_, m, wp, lp);
}

void SettingsDialog::ShowModal() {
  if (!Create()) return;
  BuildControls();
  Load();
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  UpdateWindow(window_);
  if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);

  MSG msg;
  while (!closed_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // Someone asked the program to quit: close, and leave the request for
      // the loop outside.
      Close();
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (window_ && IsDialogMessageW(window_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

void ShowSettingsDialogModal() {
  SettingsDialog dialog;
  dialog.ShowModal();
}

}  // namespace nv::launcher
