// The real Nivorelle.scr under Wine, driven as the system's screen-saver
// machinery drives it: the command lines Windows passes, a whole /s run
// with its hand-over files and the renderer, the preview inside a host
// window of another process, the single-instance rule, the missing
// renderer's message.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/contract.h"
#include "platform/win32/win_text.h"
#include "tests/launcher/win32/launcher_win_support.h"

namespace {

using nvwin::FindTitled;
using nvwin::Process;

// Whether this folder exists shows if a launcher got as far as touching files, so the checks for
// its absence need a start without it.
constexpr const char* kFolder = "C:\\t_vosk_temp";

// True for a folder as well as for a file, since both have attributes.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CursorShowing() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  // A failed query counts as not showing.
  return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING);
}

// The preview window inside host, or nullptr.
HWND PreviewIn(HWND host) { return FindWindowExW(host, nullptr, L"Tavorine_R", nullptr); }

// The handle in decimal, the form in which it follows /p on the command line.
std::string Number(HWND w) { return std::to_string(uintptr_t(w)); }

// ---------------------------------------------------------------------------
// What each command line does, seen from outside.

enum class Outcome { Run, Dialog, Preview, Nothing };

struct ModeCase {
  // Becomes the end of the test's name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* name;
  const char* args;  // HWND stands for the host window's number
  Outcome outcome;
};

// Found by googletest through the argument's namespace; a failure then shows the case's name
// instead of the struct's raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ModeTable : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeTable, DoesWhatTheCommandLineAsks) {
  const ModeCase& c = GetParam();
  // Made for every case, so that a start that wrongly opens a preview has a real window to open it
  // in.
  HWND host = nvwin::MakeWindow("host", 320, 240);
  ASSERT_NE(host, nullptr);
  std::string args = c.args;
  // With a host numbered 65794, "-P HWND" is passed as "-P 65794"; arguments without the
  // placeholder go through unchanged.
  if (const size_t at = args.find("HWND"); at != std::string::npos)
    args.replace(at, 4, Number(host));
  Process launcher = Process::Start(nvwin::LauncherProgram(), args);
  ASSERT_TRUE(launcher.Started());

  switch (c.outcome) {
    case Outcome::Run: {
      HWND renderer = nvwin::WaitForWindow(nv::kRendererWindowTitle, 30000);
      ASSERT_NE(renderer, nullptr) << "no renderer for " << args;
      // The blank before the number is part of the stored value. Finding it here shows that the
      // size was written by the time the renderer's window was up.
      EXPECT_NE(nvwin::SettingsBytes().find("Width= 1024\r\n"), std::string::npos);
      PostMessageW(renderer, WM_CLOSE, 0, 0);
      // Closing the renderer is enough to end the launcher. The wait pumps because this thread
      // owns the host window, whose messages would otherwise stand still.
      EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0) << "the run did not end with the renderer";
      break;
    }
    case Outcome::Dialog: {
      HWND dialog = nullptr;
      // The lambda keeps the handle it finds, so the dialog need not be looked up a second time.
      nvwin::PumpUntil([&] { return (dialog = FindTitled(nv::kDialogWindowTitle)) != nullptr; },
                       30000);
      ASSERT_NE(dialog, nullptr) << "no settings dialog for " << args;
      EXPECT_EQ(FindWindowA(nullptr, nv::kRendererWindowTitle), nullptr);
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0);
      break;
    }
    case Outcome::Preview: {
      ASSERT_TRUE(nvwin::PumpUntil([&] { return PreviewIn(host) != nullptr; }, 30000))
          << "no preview in the host for " << args;
      EXPECT_FALSE(Exists(kFolder)) << "a preview touches no file";
      // Losing its host is what ends the preview. The handle is then cleared so that the common
      // clean-up below does not destroy the window twice.
      DestroyWindow(host);
      host = nullptr;
      EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0);
      break;
    }
    case Outcome::Nothing:
      // The exit is awaited first; after it, a missing window and an empty settings file are final
      // and not merely early.
      EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0) << args << " did not end at once";
      EXPECT_EQ(FindWindowA(nullptr, nv::kRendererWindowTitle), nullptr);
      EXPECT_EQ(nvwin::SettingsBytes(), "") << "no screen size written";
      break;
  }
  if (host) DestroyWindow(host);
}

// The table covers both letter cases, both switch signs, quotes, and a number after a colon. An
// empty command line runs like /s, while a bare "s" without its sign does nothing.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ModeTable,
    testing::Values(ModeCase{"s", "/s", Outcome::Run}, ModeCase{"S", "/S", Outcome::Run},
                    ModeCase{"dash_s", "-s", Outcome::Run}, ModeCase{"empty", "", Outcome::Run},
                    ModeCase{"c", "/c", Outcome::Dialog}, ModeCase{"C", "/C", Outcome::Dialog},
                    ModeCase{"c_colon_owner", "/c:1234", Outcome::Dialog},
                    ModeCase{"p", "/p HWND", Outcome::Preview},
                    ModeCase{"dash_P", "-P HWND", Outcome::Preview},
                    ModeCase{"quoted_p", "\"/p\" \"HWND\"", Outcome::Preview},
                    ModeCase{"unknown", "/x", Outcome::Nothing},
                    ModeCase{"one_letter", "s", Outcome::Nothing}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

std::string Slurp(const std::string& path) { return nvwin::ReadBytes(path); }

// Fields of a BMP file's headers (little-endian).
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  // A field reaching past the end reads as 0, so a short file fails a comparison instead of being
  // read out of bounds. memcpy also allows for offsets that are not aligned, such as 2.
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(const std::string& b, size_t at) {
  uint16_t v = 0;
  if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
  return v;
}

TEST(LauncherRun, HandsOverStartsTheRendererAndEndsOnAKey) {
  nvwin::Unix("xdotool mousemove 500 400");
  // The starting state for the last check of this test: the cursor can only be said to be shown
  // again if it was showing before.
  ASSERT_TRUE(CursorShowing());
  Process launcher = Process::Start(nvwin::LauncherProgram(), "/s");
  HWND renderer = nvwin::WaitForWindow(nv::kRendererWindowTitle, 30000);
  ASSERT_NE(renderer, nullptr);

  // The screen size, as the profile writes numbers.
  const std::string ini = nvwin::SettingsBytes();
  EXPECT_NE(ini.find("[Section]\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Width= 1024\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Height= 768\r\n"), std::string::npos) << ini;

  // Both pictures: 24-bit bottom-up 256x256 BMPs, exactly the bill pictures.
  const struct {
    const char* name;
    const char* expected;
  } pictures[] = {{nv::kFrontTextureName, NV_BILL_FRONT_BMP},
                  {nv::kBackTextureName, NV_BILL_BACK_BMP}};
  for (const auto& p : pictures) {
    const std::string bmp = Slurp(std::string(kFolder) + "\\" + p.name);
    // Stops here on a short file, because substr(54) below throws when the text has fewer than 54
    // bytes.
    ASSERT_GT(bmp.size(), 54u) << p.name;
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 2), bmp.size()) << "file size field";
    // 14 bytes of file header and 40 of info header make 54.
    EXPECT_EQ(U32(bmp, 10), 54u) << "pixels right after the headers";
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(int32_t(U32(bmp, 18)), 256);
    // Read as signed, since a negative height would mean rows stored from the top down.
    EXPECT_EQ(int32_t(U32(bmp, 22)), 256) << "bottom-up rows";
    EXPECT_EQ(U16(bmp, 28), 24u);
    EXPECT_EQ(U32(bmp, 30), 0u) << "uncompressed";
    // Compares the pixels and leaves the headers out. A row is 256 * 3 = 768 bytes, a multiple of
    // 4, so there is no padding in which equal pictures could differ.
    EXPECT_EQ(bmp.substr(54), Slurp(nvwin::WinPath(p.expected)).substr(54)) << p.name;
  }
  // Would also catch the two expected files being the same picture, which the comparisons above
  // cannot tell.
  EXPECT_NE(Slurp(std::string(kFolder) + "\\" + nv::kFrontTextureName),
            Slurp(std::string(kFolder) + "\\" + nv::kBackTextureName));

  // A key at the X server ends the renderer, and the launcher follows.
  Sleep(1500);
  // Goes through the X server like a real key press, so the path from the keyboard to the renderer
  // is tested as well, unlike with a posted message.
  nvwin::Unix("xdotool key a");
  EXPECT_TRUE(nvwin::WaitForNoWindow(nv::kRendererWindowTitle, 15000));
  // A plain wait will do, as this test owns no window that another process could be waiting on.
  EXPECT_EQ(launcher.Wait(15000), 0);
  EXPECT_TRUE(CursorShowing()) << "the cursor is shown again";
}

TEST(LauncherRun, TheRendererDiesWithTheLauncher) {
  Process launcher = Process::Start(nvwin::LauncherProgram(), "/s");
  ASSERT_NE(nvwin::WaitForWindow(nv::kRendererWindowTitle, 30000), nullptr);
  // The launcher gets no chance to close the renderer itself, so the renderer's end cannot depend
  // on the launcher's ending steps.
  ASSERT_TRUE(nvwin::KillProcess(launcher.id()));
  EXPECT_TRUE(nvwin::WaitForNoWindow(nv::kRendererWindowTitle, 15000))
      << "the renderer outlived its launcher";
}

TEST(LauncherRun, ASecondRunReplacesThePictures) {
  // Fails if the folder is already there, so this test needs a start without it.
  ASSERT_TRUE(CreateDirectoryA(kFolder, nullptr));
  const std::string front = std::string(kFolder) + "\\" + nv::kFrontTextureName;
  // Three bytes stand in for an earlier run's picture. If they were left in place, the read from
  // byte 54 below could not succeed.
  ASSERT_TRUE(nvwin::WriteBytes(front, "old"));
  Process launcher = Process::Start(nvwin::LauncherProgram(), "/s");
  HWND renderer = nvwin::WaitForWindow(nv::kRendererWindowTitle, 30000);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(Slurp(front).substr(54), Slurp(nvwin::WinPath(NV_BILL_FRONT_BMP)).substr(54));
  PostMessageW(renderer, WM_CLOSE, 0, 0);
  EXPECT_EQ(launcher.Wait(15000), 0);
}

// ---------------------------------------------------------------------------

TEST(LauncherPreview, AChildOfTheHostOverItsClientAreaUntilTheHostGoes) {
  HWND host = nvwin::MakeWindow("host", 400, 300);
  ASSERT_NE(host, nullptr);
  Process launcher = Process::Start(nvwin::LauncherProgram(), "/p " + Number(host));
  HWND preview = nullptr;
  ASSERT_TRUE(nvwin::PumpUntil([&] { return (preview = PreviewIn(host)) != nullptr; }, 30000));
  // A child window can be found before it is shown, so being visible is awaited separately.
  ASSERT_TRUE(nvwin::PumpUntil([&] { return IsWindowVisible(preview) != FALSE; }, 10000));

  EXPECT_EQ(GetParent(preview), host);
  const LONG style = GetWindowLongW(preview, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME)) << std::hex << style;
  wchar_t title[64] = {};
  GetWindowTextW(preview, title, 64);
  EXPECT_EQ(nv::Utf8(title), "Preview Window");
  // Over the host's client area exactly.
  RECT client{}, own{};
  GetClientRect(host, &client);
  GetWindowRect(preview, &own);
  // Takes the rectangle as two points and turns screen positions into the host's client
  // coordinates, where an exact cover starts at 0, 0 and ends at the client size.
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&own), 2);
  EXPECT_EQ(own.left, 0);
  EXPECT_EQ(own.top, 0);
  EXPECT_EQ(own.right, client.right);
  EXPECT_EQ(own.bottom, client.bottom);
  EXPECT_FALSE(Exists(kFolder)) << "a preview touches no file";

  // Must run on the thread that made the window, which is this one.
  DestroyWindow(host);
  EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0) << "the launcher outlived its host";
}

TEST(LauncherPreview, ClosingThePreviewEndsIt) {
  HWND host = nvwin::MakeWindow("host", 152, 112);
  Process launcher = Process::Start(nvwin::LauncherProgram(), "/p " + Number(host));
  HWND preview = nullptr;
  ASSERT_TRUE(nvwin::PumpUntil([&] { return (preview = PreviewIn(host)) != nullptr; }, 30000));
  PostMessageW(preview, WM_CLOSE, 0, 0);
  EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0);
  // Closing the preview must leave the host alone, as it belongs to another process than the
  // launcher.
  EXPECT_TRUE(IsWindow(host));
  DestroyWindow(host);
}

TEST(LauncherPreview, ANumberNamingNoWindowEndsAtOnce) {
  // A zero, no number at all, and a number that should match no window: all three end with status
  // 0 and without a host.
  for (const char* args : {"/p 0", "/p", "/p 999999"}) {
    Process launcher = Process::Start(nvwin::LauncherProgram(), args);
    EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0) << args;
  }
}

// ---------------------------------------------------------------------------

class SingleInstance : public testing::TestWithParam<const char*> {};

TEST_P(SingleInstance, AnotherLaunchersWindowEndsEveryStartAtOnce) {
  // The title alone makes the launcher give way: this window belongs to the test and has the
  // test's own class.
  HWND other = nvwin::MakeWindow(GetParam(), 100, 100);
  ASSERT_NE(other, nullptr);
  // A valid host, so that the /p start can fail for no other reason than the window above.
  HWND host = nvwin::MakeWindow("host", 152, 112);
  for (const std::string& args :
       {std::string("/s"), std::string(""), std::string("/c"), "/p " + Number(host)}) {
    Process launcher = Process::Start(nvwin::LauncherProgram(), args);
    EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0) << "'" << args << "' went on";
    EXPECT_EQ(PreviewIn(host), nullptr);
  }
  EXPECT_EQ(FindWindowA(nullptr, nv::kRendererWindowTitle), nullptr);
  // Checked after all four starts, so a single one of them making the folder is enough to fail.
  EXPECT_FALSE(Exists(kFolder)) << "refused before any file was touched";
  DestroyWindow(host);
  DestroyWindow(other);
}

INSTANTIATE_TEST_SUITE_P(Titles, SingleInstance,
                         testing::Values(nv::kMainWindowTitle, nv::kDialogWindowTitle),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // The window titles may hold characters that a test name cannot, so the
                           // names come from the position in the list: 0 is the main window, 1 the
                           // dialog.
                           return info.index == 0 ? std::string("Main") : std::string("Dialog");
                         });

// ---------------------------------------------------------------------------

// The texts of a message box's static controls.
std::string BoxText(HWND box) {
  std::string all;
  // Passing the last control found continues the search after it, until nullptr ends the loop. A
  // control without text, such as an icon, adds nothing.
  for (HWND c = FindWindowExW(box, nullptr, L"Static", nullptr); c;
       c = FindWindowExW(box, c, L"Static", nullptr)) {
    wchar_t text[256] = {};
    GetWindowTextW(c, text, 256);
    all += nv::Utf8(text);
  }
  return all;
}

class MissingRenderer : public testing::TestWithParam<const char*> {};

TEST_P(MissingRenderer, SaysSoAndStartsNothing) {
  // The launcher alone in a folder of its own.
  ASSERT_TRUE(CreateDirectoryA("C:\\lone", nullptr));
  const std::string lone = std::string("C:\\lone\\") + nv::kLauncherFileName;
  // The copy stands without the renderer beside it, which is the condition under test.
  ASSERT_TRUE(CopyFileA(nvwin::LauncherProgram().c_str(), lone.c_str(), FALSE));
  Process launcher = Process::Start(lone, GetParam());

  HWND box = nullptr;
  ASSERT_TRUE(nvwin::PumpUntil([&] { return (box = FindTitled("Nivorelle")) != nullptr; }, 30000))
      << "no message box";
  std::string text;
  // The box can be found by its title before its text is readable, so the text is polled for up to
  // 5 seconds and then compared once.
  nvwin::PumpUntil([&] { return !(text = BoxText(box)).empty(); }, 5000);
  EXPECT_EQ(text, "Nivorelle.dll が同じﾌｫﾙﾀﾞに見つかりません！");
  EXPECT_EQ(FindTitled(nv::kDialogWindowTitle), nullptr);
  EXPECT_TRUE(Exists(kFolder)) << "the folder is made before the check";
  EXPECT_TRUE(launcher.Running()) << "it waits for the box";

  // The message an OK button sends to its parent, posted directly so that neither focus nor
  // pointer position matters.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0);
  EXPECT_EQ(FindWindowA(nullptr, nv::kRendererWindowTitle), nullptr);
  // The screen size must not have been stored. The search also passes when there is no settings
  // file at all.
  EXPECT_EQ(nvwin::SettingsBytes().find("Width"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, MissingRenderer, testing::Values("/s", "/c"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Skips the slash, which a test name cannot hold: "/s" becomes "s".
                           return std::string(info.param + 1);
                         });

TEST(MissingRendererPreview, APreviewNeedsNoRenderer) {
  ASSERT_TRUE(CreateDirectoryA("C:\\lone", nullptr));
  const std::string lone = std::string("C:\\lone\\") + nv::kLauncherFileName;
  ASSERT_TRUE(CopyFileA(nvwin::LauncherProgram().c_str(), lone.c_str(), FALSE));
  HWND host = nvwin::MakeWindow("host", 152, 112);
  Process launcher = Process::Start(lone, "/p " + Number(host));
  // An expectation rather than an assertion, so the host is still destroyed and the launcher
  // awaited when no preview appears.
  EXPECT_TRUE(nvwin::PumpUntil([&] { return PreviewIn(host) != nullptr; }, 30000));
  DestroyWindow(host);
  EXPECT_EQ(nvwin::WaitPumping(launcher, 15000), 0);
}

}  // namespace
