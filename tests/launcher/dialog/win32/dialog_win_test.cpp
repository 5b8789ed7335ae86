// The settings dialog under Wine, driven from another Windows
// process as a user drives it: its captions read back, its picture taken
// from the X server, real clicks and keys through xdotool, and the settings
// file's bytes after a confirm and after every way of cancelling.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "launcher/dialog/win32/control_ids.h"
#include "launcher/dialog/win32/dialog_resources.h"
#include "platform/contract.h"
#include "platform/win32/win_text.h"
#include "tests/support/wine_support.h"

namespace {

namespace id = nv::launcher::win32dlg;
using nvwin::Process;

const std::string kProgram = nvwin::WinPath(NV_LAUNCHER);
const char kSettings[] = "C:\\t_vosk_temp\\Nivorelle.ini";

// CP932 bytes of a UTF-8 text, by the system's own tables.
std::string Cp932(const std::string& utf8) {
  const std::wstring w = nv::Wide(utf8);
  const int n = WideCharToMultiByte(932, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(932, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool Eventually(const std::function<bool()>& ok, int timeoutMs = 10000) {
  for (int waited = 0;; waited += 50) {
    if (ok()) return true;
    if (waited >= timeoutMs) return false;
    Sleep(50);
  }
}

std::string Text(HWND w) {
  wchar_t buffer[512] = {};
  const int n = GetWindowTextW(w, buffer, 512);
  return nv::Utf8(std::wstring(buffer, size_t(n > 0 ? n : 0)));
}

// WM_GETTEXT itself, for controls whose text lives in a child (combo boxes).
std::string SentText(HWND w) {
  wchar_t buffer[512] = {};
  const LRESULT n = SendMessageW(w, WM_GETTEXT, 512, LPARAM(buffer));
  return nv::Utf8(std::wstring(buffer, size_t(n > 0 ? n : 0)));
}

std::string ClassOf(HWND w) {
  wchar_t buffer[64] = {};
  const int n = GetClassNameW(w, buffer, 64);
  std::string name = nv::Utf8(std::wstring(buffer, size_t(n > 0 ? n : 0)));
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

RECT ScreenRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// A real press of a mouse button at the middle of a control (or dx pixels
// from its left edge), through the X server.
void Click(HWND control, int button = 1, int dx = -1) {
  const RECT r = ScreenRect(control);
  const int x = dx >= 0 ? r.left + dx : (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  ASSERT_EQ(nvwin::Unix("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                        " click " + std::to_string(button)),
            0);
}

bool FileAbsent(const char* path) { return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES; }

class DialogWin : public testing::Test {
 protected:
  void SetUp() override { CreateDirectoryA("C:\\t_vosk_temp", nullptr); }

  // The launcher in its settings mode, once the dialog's window is there.
  void Open() {
    dialog_ = Process::Start(kProgram, "/c");
    ASSERT_TRUE(dialog_.Started()) << kProgram;
    // Found as the launcher's single-instance check finds it.
    w_ = nvwin::WaitForWindow(Cp932(nv::kDialogWindowTitle).c_str(), 30000);
    ASSERT_NE(w_, nullptr) << "no window titled " << nv::kDialogWindowTitle;
    ASSERT_TRUE(Eventually([&] { return IsWindowVisible(w_) != FALSE; }));
  }

  // Ends with status 0 and the window gone.
  void ExpectClosed() {
    EXPECT_EQ(dialog_.Wait(15000), 0);
    EXPECT_FALSE(IsWindow(w_));
  }

  HWND Item(int ctl) const { return GetDlgItem(w_, ctl); }

  int CountValue() const { return int(SendMessageW(Item(id::kCountBar), SBM_GETPOS, 0, 0)); }

  // A real click in the count's track, between the thumb and the right arrow.
  void ClickTrackRight() {
    const RECT r = ScreenRect(Item(id::kCountBar));
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    Click(Item(id::kCountBar), 1, int(r.right - r.left) - arrow - 3);
  }

  Process dialog_;
  HWND w_ = nullptr;
};

// Pixels dark enough to be text.
int DarkPixels(const nvwin::Image& image, const RECT& r) {
  int n = 0;
  for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, image.height); ++y)
    for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, image.width); ++x) {
      const uint8_t* p = image.At(x, y);
      if (p[0] < 90 && p[1] < 90 && p[2] < 90) ++n;
    }
  return n;
}

int BluePixels(const nvwin::Image& image, const RECT& r) {
  int n = 0;
  for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, image.height); ++y)
    for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, image.width); ++x) {
      const uint8_t* p = image.At(x, y);
      if (p[2] > 120 && p[2] > p[0] + 50 && p[2] > p[1] + 30) ++n;
    }
  return n;
}

int Px(int twips) { return int(std::lround(twips / 15.0)); }

TEST_F(DialogWin, ShowsItsJapaneseCaptionsAtTheFormsPlacesAndItsPictures) {
  // The stored file must be there, or the settings forget it.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\音楽", nullptr));
  ASSERT_TRUE(nvwin::WriteBytes(Cp932("C:\\音楽\\曲.mp3"), "ID3"));
  ASSERT_TRUE(nvwin::WriteBytes(kSettings,
                                Cp932("[Section]\r\nNum= 2500\r\nBGM区分= 1\r\nBGMﾘﾋﾟｰﾄ= 3\r\n"
                                      "BGMﾌｧｲﾙ=C:\\音楽\\曲.mp3\r\n")));
  ASSERT_NO_FATAL_FAILURE(Open());

  // The window: its title, a close box only, off the task bar, the form's
  // client area, placed centred and a third of the way down.
  EXPECT_EQ(Text(w_), nv::kDialogWindowTitle);
  const LONG style = GetWindowLongW(w_, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_FALSE(GetWindowLongW(w_, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  const HWND owner = GetWindow(w_, GW_OWNER);
  ASSERT_NE(owner, nullptr) << "an unowned window gets a task-bar button";
  EXPECT_FALSE(IsWindowVisible(owner));
  RECT client{};
  GetClientRect(w_, &client);
  EXPECT_EQ(client.right, 547);
  EXPECT_EQ(client.bottom, 260);
  const RECT outer = ScreenRect(w_);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const long leftTwips = (screenW * 15 - (outer.right - outer.left) * 15) / 2;
  const long topTwips = (screenH * 15 - (outer.bottom - outer.top) * 15) / 3;
  EXPECT_EQ(outer.left, Px(int(leftTwips)));
  EXPECT_EQ(outer.top, Px(int(topTwips)));

  // Every caption, read back as the system stores it, from standard classes.
  struct Caption {
    int ctl;
    const char* cls;
    const char* text;
  };
  const Caption captions[] = {
      {id::kMusicFrame, "button", "BGM"},
      {id::kCountFrame, "button", "一万円札の枚数"},
      {id::kMusicCaption0 + 0, "static", "なし"},
      {id::kMusicCaption0 + 1, "static", "音楽CD"},
      {id::kMusicCaption0 + 2, "static", "MP3、WAV"},
      {id::kRepeatCaption, "static", "曲目をﾘﾋﾟｰﾄ"},
      {id::kFileButton, "button", "..."},
      {id::kCountLabel, "static", "2500枚"},
      {id::kCountMeaning, "static", "同時に表示する万札の最大枚数"},
      {id::kFileNameLabel, "static", "C:\\音楽\\曲.mp3"},
      {id::kOkButton, "button", "設定"},
      {id::kCancelButton, "button", "ｷｬﾝｾﾙ"},
      {id::kCreditLine, "static", "Designed by t-vosk Ver.1.0.0"},
  };
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.text);
    ASSERT_NE(Item(c.ctl), nullptr);
    EXPECT_EQ(Text(Item(c.ctl)), c.text);
    EXPECT_EQ(ClassOf(Item(c.ctl)), c.cls);
  }
  EXPECT_EQ(ClassOf(Item(id::kRepeatTrackBox)), "combobox");
  EXPECT_EQ(ClassOf(Item(id::kCountBar)), "scrollbar");

  // Where the form puts them, in twips inside their containers (the panel
  // at 180,180 holds the frames and the file label; Frame3 at 180,120 and
  // Frame2 at 3240,120 inside it). Width 0: sized to the text or picture.
  struct Place {
    int ctl, left, top, width, height;
  };
  const int p = 180, f3x = p + 180, f3y = p + 120, f2x = p + 3240;
  const Place places[] = {
      {id::kMusicFrame, f3x, f3y, 2955, 1755},
      {id::kCountFrame, f2x, f3y, 1935, 1755},
      {id::kMusicMark0 + 1, f3x + 180, f3y + 360, 0, 0},
      {id::kMusicCaption0 + 1, f3x + 420, f3y + 360, 0, 0},
      {id::kRepeatTrackBox, f3x + 1200, f3y + 300, 615, 0},
      {id::kRepeatCaption, f3x + 1860, f3y + 360, 0, 0},
      {id::kMusicMark0 + 0, f3x + 180, f3y + 660, 0, 0},
      {id::kMusicCaption0 + 0, f3x + 420, f3y + 660, 0, 0},
      {id::kMusicMark0 + 2, f3x + 180, f3y + 960, 0, 0},
      {id::kMusicCaption0 + 2, f3x + 420, f3y + 960, 0, 0},
      {id::kFileButton, f3x + 180, f3y + 1260, 675, 375},
      {id::kCountBar, f2x + 180, f3y + 360, 1455, 255},
      {id::kCountLabel, f2x + 180, f3y + 660, 1485, 195},
      {id::kCountMeaning, f2x + 180, f3y + 960, 1455, 495},
      {id::kFileNameLabel, p + 180, p + 1920, 7395, 495},
      {id::kOkButton, 2100, 2940, 1335, 435},
      {id::kCancelButton, 4740, 2940, 1335, 435},
      {id::kBannerBox0 + 0, 180, 2940, 0, 0},
      {id::kBannerBox0 + 1, 6180, 2940, 0, 0},
      {id::kCreditLine, 2100, 3480, 0, 0},
  };
  for (const Place& pl : places) {
    SCOPED_TRACE("control " + std::to_string(pl.ctl));
    RECT r = ScreenRect(Item(pl.ctl));
    MapWindowPoints(nullptr, w_, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, Px(pl.left));
    EXPECT_EQ(r.top, Px(pl.top));
    if (pl.width) {
      EXPECT_EQ(r.right - r.left, Px(pl.width));
    }
    if (pl.height) {
      EXPECT_EQ(r.bottom - r.top, Px(pl.height));
    }
  }
  // The radio marks take their pictures' size, 12 x 12.
  for (int i = 0; i < 3; ++i) {
    const RECT r = ScreenRect(Item(id::kMusicMark0 + i));
    EXPECT_EQ(r.right - r.left, 12);
    EXPECT_EQ(r.bottom - r.top, 12);
  }

  // The stored settings: the CD chosen, its track box on with "3" and the
  // list "", "1" to "30"; the count on the scroll bar.
  const HWND repeat = Item(id::kRepeatTrackBox);
  EXPECT_TRUE(IsWindowEnabled(repeat));
  EXPECT_FALSE(IsWindowEnabled(Item(id::kFileButton)));
  EXPECT_EQ(SentText(repeat), "3");
  ASSERT_EQ(SendMessageW(repeat, CB_GETCOUNT, 0, 0), 31);
  for (int n : {0, 1, 30}) {
    wchar_t item[16] = {};
    const LRESULT len = SendMessageW(repeat, CB_GETLBTEXT, WPARAM(n), LPARAM(item));
    EXPECT_EQ(nv::Utf8(std::wstring(item, size_t(len > 0 ? len : 0))), n ? std::to_string(n) : "");
  }
  EXPECT_EQ(CountValue(), 2500);
  int low = 0, high = 0;
  GetScrollRange(Item(id::kCountBar), SB_CTL, &low, &high);
  EXPECT_EQ(low, 100);
  EXPECT_EQ(high, 5000);

  // The banner's first frame gives the left box the frame's size.
  const HWND left = Item(id::kBannerBox0);
  ASSERT_TRUE(Eventually(
      [&] {
        const RECT r = ScreenRect(left);
        return r.right - r.left == 120 && r.bottom - r.top == 50;
      },
      5000));
  // Over the banner a pointer of its own, the arrow again off it (handles
  // of another process's cursors compare only with each other).
  {
    const RECT r = ScreenRect(left);
    auto pointerAt = [&](int x, int y) {
      nvwin::Unix("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
      Sleep(300);
      CURSORINFO ci{};
      ci.cbSize = sizeof ci;
      return GetCursorInfo(&ci) ? ci.hCursor : nullptr;
    };
    const int midY = (r.top + r.bottom) / 2;
    const HCURSOR face = pointerAt(r.right + 6, midY);  // between the banner and "設定"
    const HCURSOR hand = pointerAt((r.left + r.right) / 2, midY);
    EXPECT_NE(face, nullptr);
    EXPECT_NE(hand, face);
    EXPECT_EQ(pointerAt(r.right + 8, midY), face);
    nvwin::Unix("xdotool mousemove 5 5");
  }

  // The picture, once the banner shows a frame with its lettering.
  Sleep(1200);
  POINT origin{0, 0};
  ClientToScreen(w_, &origin);
  const std::string shot = nvwin::WinPath(NV_SCREENSHOT);
  DeleteFileA(shot.c_str());
  nvwin::Unix("import -window root -crop 547x260+" + std::to_string(origin.x) + "+" +
              std::to_string(origin.y) + " +repage '" NV_SCREENSHOT "'");
  EXPECT_FALSE(FileAbsent(shot.c_str())) << "no screenshot at " << NV_SCREENSHOT;
  const nvwin::Image screen = nvwin::GrabScreen();
  ASSERT_GT(screen.width, 0);
  const RECT area{origin.x, origin.y, origin.x + 547, origin.y + 260};
  // Not blank: the face, the panel, frames, controls, banner.
  std::vector<bool> seen(1 << 15);
  int colours = 0, face = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const uint8_t* px = screen.At(x, y);
      const int key = (px[0] >> 3) << 10 | (px[1] >> 3) << 5 | px[2] >> 3;
      if (!seen[size_t(key)]) seen[size_t(key)] = true, ++colours;
      if (px[0] == 224 && px[1] == 224 && px[2] == 224) ++face;
    }
  EXPECT_GT(colours, 20);
  EXPECT_GT(face, 547 * 260 / 20) << "the form's face colour 224/224/224";
  // Dark text where each caption is; for a frame, along its top edge. The
  // file button is off (greyed) with the CD chosen.
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.text);
    if (c.ctl == id::kFileButton) continue;
    RECT r = ScreenRect(Item(c.ctl));
    if (c.ctl == id::kMusicFrame || c.ctl == id::kCountFrame) r.bottom = r.top + 14;
    EXPECT_GT(DarkPixels(screen, r), 8);
  }
  // The chosen mark is the blue one.
  EXPECT_GT(BluePixels(screen, ScreenRect(Item(id::kMusicMark0 + 1))), 20);
  EXPECT_EQ(BluePixels(screen, ScreenRect(Item(id::kMusicMark0 + 0))), 0);
  EXPECT_EQ(BluePixels(screen, ScreenRect(Item(id::kMusicMark0 + 2))), 0);
  // The banner lit on black; the panel's shadow darker than the face.
  int lit = 0;
  {
    const RECT r = ScreenRect(left);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (screen.At(x, y)[0] > 100 || screen.At(x, y)[1] > 100) ++lit;
  }
  EXPECT_GT(lit, 50);
  const int shadowX = origin.x + Px(180 + 7935) - 4, shadowY = origin.y + Px(180) + 60;
  EXPECT_LT(screen.At(shadowX, shadowY)[0], 224 - 20);

  PostMessageW(Item(id::kCancelButton), BM_CLICK, 0, 0);
  ExpectClosed();
}

// A user's way through it: the file choice by a right press on its mark, a
// track typed into the box, the count up by one step of the track, a file
// from the chooser; then "設定".
TEST_F(DialogWin, ConfirmAfterRealClicksWritesTheSettingsBytes) {
  ASSERT_TRUE(CreateDirectoryW(L"C:\\音楽", nullptr));
  ASSERT_TRUE(nvwin::WriteBytes(Cp932("C:\\音楽\\曲 1.mp3"), "ID3"));
  ASSERT_TRUE(nvwin::WriteBytes(kSettings, "[Section]\r\nWidth= 1024\r\n"));
  ASSERT_NO_FATAL_FAILURE(Open());
  const HWND file = Item(id::kFileButton), repeat = Item(id::kRepeatTrackBox);
  const std::string chooserTitle = Cp932("ﾌｧｲﾙを開く");

  // No choice stored: both off, and "..." opens nothing.
  EXPECT_FALSE(IsWindowEnabled(file));
  EXPECT_FALSE(IsWindowEnabled(repeat));
  PostMessageW(file, BM_CLICK, 0, 0);
  Sleep(700);
  EXPECT_EQ(FindWindowA(nullptr, chooserTitle.c_str()), nullptr);

  // The CD by its caption; a track typed into the box.
  ASSERT_NO_FATAL_FAILURE(Click(Item(id::kMusicCaption0 + 1)));
  ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(repeat) != FALSE; }));
  ASSERT_NO_FATAL_FAILURE(Click(repeat, 1, 8));
  ASSERT_EQ(nvwin::Unix("xdotool type 12"), 0);
  ASSERT_TRUE(Eventually([&] { return SentText(repeat) == "12"; })) << SentText(repeat);

  // The file choice by a right press on its mark.
  ASSERT_NO_FATAL_FAILURE(Click(Item(id::kMusicMark0 + 2), 3));
  ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(file) && !IsWindowEnabled(repeat); }));

  // One step of the track: 2000 (none stored) to 2100, and the label with it.
  EXPECT_EQ(CountValue(), 2000);
  ASSERT_NO_FATAL_FAILURE(ClickTrackRight());
  ASSERT_TRUE(Eventually([&] { return CountValue() == 2100; })) << CountValue();
  EXPECT_TRUE(Eventually([&] { return Text(Item(id::kCountLabel)) == "2100枚"; }))
      << Text(Item(id::kCountLabel));

  // The chooser, found by its title, offering the music files.
  ASSERT_NO_FATAL_FAILURE(Click(file));
  const HWND chooser = nvwin::WaitForWindow(chooserTitle.c_str(), 15000);
  ASSERT_NE(chooser, nullptr) << "no file chooser titled ﾌｧｲﾙを開く";
  EXPECT_EQ(GetWindow(chooser, GW_OWNER), w_);
  EXPECT_EQ(SentText(GetDlgItem(chooser, 0x470 /* cmb1, the filter */)), "BGMﾌｧｲﾙ (MP3 WAV)");
  HWND name = GetDlgItem(chooser, 0x47C /* cmb13 */);
  if (!name) name = GetDlgItem(chooser, 0x480 /* edt1 */);
  ASSERT_NE(name, nullptr);
  SendMessageW(name, WM_SETTEXT, 0, LPARAM(L"C:\\音楽\\曲 1.mp3"));
  PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(chooser, IDOK)));
  ASSERT_TRUE(nvwin::WaitForNoWindow(chooserTitle.c_str(), 10000));
  ASSERT_TRUE(Eventually([&] { return Text(Item(id::kFileNameLabel)) == "C:\\音楽\\曲 1.mp3"; }))
      << Text(Item(id::kFileNameLabel));

  PostMessageW(Item(id::kOkButton), BM_CLICK, 0, 0);
  ExpectClosed();
  EXPECT_EQ(nvwin::ReadBytes(kSettings),
            Cp932("[Section]\r\nWidth= 1024\r\nNum= 2100\r\nBGM区分= 2\r\n"
                  "BGMﾘﾋﾟｰﾄ= 12\r\nBGMﾌｧｲﾙ=C:\\音楽\\曲 1.mp3\r\n"));
}

// The pictures ride in the program: 24 banner frames of 120 x 50, the two
// marks of 12 x 12, the hand cursor with its hot spot at the fingertip.
TEST(DialogWinPictures, AreResourcesOfTheProgram) {
  const HMODULE program = LoadLibraryExW(nv::Wide(kProgram).c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr) << kProgram;
  auto size = [&](int resource) {
    BITMAP b{};
    if (HANDLE h = LoadImageW(program, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0,
                              LR_CREATEDIBSECTION)) {
      GetObjectW(h, sizeof b, &b);
      DeleteObject(h);
    }
    return std::to_string(b.bmWidth) + "x" + std::to_string(b.bmHeight) + "x" +
           std::to_string(b.bmBitsPixel);
  };
  for (int n = 0; n < 24; ++n)
    EXPECT_EQ(size(NV_DLG_BANNER_FIRST + n), "120x50x24") << "frame " << n + 1;
  EXPECT_EQ(size(NV_DLG_RADIO_OFF), "12x12x24");
  EXPECT_EQ(size(NV_DLG_RADIO_ON), "12x12x24");
  HANDLE hand = LoadImageW(program, MAKEINTRESOURCEW(NV_DLG_HAND_CURSOR), IMAGE_CURSOR, 0, 0, 0);
  ASSERT_NE(hand, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(static_cast<HICON>(hand), &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 12u);
  EXPECT_EQ(info.yHotspot, 1u);
  BITMAP mask{};
  GetObjectW(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, 32);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DestroyCursor(static_cast<HCURSOR>(hand));
  FreeLibrary(program);
}

// Every way out but "設定" writes nothing, whatever was changed before.
TEST_F(DialogWin, CancelCloseBoxAndEscWriteNothing) {
  const std::string before = Cp932(
      "; kept as is\n[Section]\nNum=  1200 \nBGM区分=1\nBGMﾘﾋﾟｰﾄ= 4\n"
      "BGMﾌｧｲﾙ=C:\\nowhere\\a.mp3\nHeight= 768\n");
  const char* const ways[] = {"ｷｬﾝｾﾙ", "close box", "Esc"};
  for (bool present : {true, false}) {
    for (const char* way : ways) {
      SCOPED_TRACE(std::string(way) + (present ? ", file present" : ", no file"));
      if (present) {
        ASSERT_TRUE(nvwin::WriteBytes(kSettings, before));
      } else {
        DeleteFileA(kSettings);
      }
      ASSERT_NO_FATAL_FAILURE(Open());
      ASSERT_NO_FATAL_FAILURE(Click(Item(id::kMusicCaption0 + 2)));
      ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(Item(id::kFileButton)) != FALSE; }));
      const int count = CountValue();
      ASSERT_NO_FATAL_FAILURE(ClickTrackRight());
      ASSERT_TRUE(Eventually([&] { return CountValue() == count + 100; }));
      if (way == ways[0]) {
        ASSERT_NO_FATAL_FAILURE(Click(Item(id::kCancelButton)));
      } else if (way == ways[1]) {
        PostMessageW(w_, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else {
        ASSERT_EQ(nvwin::Unix("xdotool key Escape"), 0);
      }
      ExpectClosed();
      if (present) {
        EXPECT_EQ(nvwin::ReadBytes(kSettings), before);
      } else {
        EXPECT_TRUE(FileAbsent(kSettings));
      }
    }
  }
}

// A confirm that cannot write says so in a message box, then closes; a file
// it could write only in part is left byte-identical.
TEST_F(DialogWin, ConfirmThatCannotSaveSaysSo) {
  // A count outside the bar's range is saved as 1000: two bytes more, which
  // just fit; the keys after it would take the file past the size cap.
  const std::string top = "[Section]\r\nNum= 50\r\n";
  const std::string nearCap = top + std::string((size_t{1} << 20) - 2 - top.size(), '\n');
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder in the file's place"
                        : "a file the save would take past the cap");
    if (folder) {
      ASSERT_TRUE(CreateDirectoryA(kSettings, nullptr));
    } else {
      ASSERT_TRUE(RemoveDirectoryA(kSettings));
      ASSERT_TRUE(nvwin::WriteBytes(kSettings, nearCap));
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    PostMessageW(Item(id::kOkButton), BM_CLICK, 0, 0);
    const HWND box = nvwin::WaitForWindow("Nivorelle", 15000);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(GetWindow(box, GW_OWNER), w_);
    std::string said;
    EnumChildWindows(
        box,
        [](HWND c, LPARAM out) -> BOOL {
          if (ClassOf(c) == "static") *reinterpret_cast<std::string*>(out) += Text(c);
          return TRUE;
        },
        LPARAM(&said));
    EXPECT_NE(said.find("設定を保存できませんでした。"), std::string::npos) << said;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ExpectClosed();
    if (!folder) {
      const std::string now = nvwin::ReadBytes(kSettings);
      EXPECT_TRUE(now == nearCap) << "now " << now.size() << " bytes";
    }
  }
}

}  // namespace
