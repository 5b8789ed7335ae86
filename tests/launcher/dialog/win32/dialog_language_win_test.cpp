// The settings dialog under Wine in a language other than Japanese (the
// world's UI language is English): its captions are the English texts and
// each one fits its control, measured in the dialog face of that language.
// The Japanese dialog is windows_dialog_test's.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "launcher/dialog/win32/control_ids.h"
#include "platform/contract.h"
#include "platform/win32/win_text.h"
#include "tests/support/wine_support.h"

namespace {

namespace id = nv::launcher::win32dlg;
using nvwin::Process;

std::string Text(HWND w) {
  wchar_t buffer[512] = {};
  const int n = GetWindowTextW(w, buffer, 512);
  return nv::Utf8(std::wstring(buffer, size_t(n > 0 ? n : 0)));
}

HWND WaitForDialog(int timeoutMs) {
  const std::wstring title = nv::Wide(nv::kDialogWindowTitle);
  for (int waited = 0;; waited += 50) {
    if (HWND w = FindWindowW(nullptr, title.c_str()); w && IsWindowVisible(w)) return w;
    if (waited >= timeoutMs) return nullptr;
    Sleep(50);
  }
}

TEST(DialogLanguageWin, EnglishCaptionsFitTheirControls) {
  CreateDirectoryA("C:\\t_vosk_temp", nullptr);
  Process dialog = Process::Start(nvwin::WinPath(NV_LAUNCHER), "/c");
  ASSERT_TRUE(dialog.Started());
  const HWND w = WaitForDialog(30000);
  ASSERT_NE(w, nullptr) << "no window titled " << nv::kDialogWindowTitle;
  EXPECT_EQ(Text(w), nv::kDialogWindowTitle);

  struct Caption {
    int ctl;
    const char* text;
    bool button;
  };
  const Caption captions[] = {
      {id::kMusicFrame, "Music", true},
      {id::kCountFrame, "Number of notes", true},
      {id::kMusicCaption0 + 0, "None", false},
      {id::kMusicCaption0 + 1, "CD", false},
      {id::kMusicCaption0 + 2, "MP3, WAV", false},
      {id::kRepeatCaption, "Repeat", false},
      {id::kCountLabel, "2000 notes", false},
      {id::kCountMeaning, "Max. at once", false},
      {id::kOkButton, "OK", true},
      {id::kCancelButton, "Cancel", true},
      {id::kCreditLine, "Designed by t-vosk Ver.1.0.0", false},
  };
  // The face the dialog takes for this language, at 9.75 points.
  HDC dc = GetDC(w);
  const int height = -MulDiv(975, GetDeviceCaps(dc, LOGPIXELSY), 7200);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg 2");
  HGDIOBJ old = SelectObject(dc, font);
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.text);
    const HWND control = GetDlgItem(w, c.ctl);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(Text(control), c.text);
    RECT r{};
    GetClientRect(control, &r);
    const std::wstring wide = nv::Wide(c.text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    // A group box's title sits about 8 pixels in; a button keeps a rim.
    EXPECT_LE(size.cx, r.right - (c.button ? 12 : 0));
    EXPECT_LE(size.cy, r.bottom + (c.ctl == id::kCountLabel ? 3 : 0));
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(w, dc);

  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(dialog.Wait(15000), 0);
}

}  // namespace
