// The settings dialog under a window manager (openbox), started as users
// start it: placed by its outer size, frame included.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool) break gtest's headers.
#include <X11/Xlib.h>

#include <string>

#include "launcher/dialog/core/dialog_logic.h"
#include "platform/contract.h"
#include "tests/support/nvtest.h"

using namespace nv::launcher;

namespace {

// Absolute geometry of the window manager's frame round a client window;
// empty while the window is not framed yet.
nvtest::Rect FrameOf(unsigned long client) {
  const std::string out = nvtest::TmpDir() + "/tree.txt";
  nvtest::Sh("xwininfo -tree -id " + std::to_string(client) + " >'" + out + "'");
  const std::string tree = nvtest::ReadFile(out);
  auto idAfter = [&](const std::string& key) -> unsigned long {
    const size_t at = tree.find(key);
    return at == std::string::npos ? 0 : std::stoul(tree.substr(at + key.size()), nullptr, 16);
  };
  const unsigned long root = idAfter("Root window id: ");
  const unsigned long parent = idAfter("Parent window id: ");
  if (!parent || parent == root) return {};
  return nvtest::Geometry(parent);
}

}  // namespace

TEST(DialogUnderWindowManager, PlacedByItsOuterSize) {
  nvtest::Proc dialog = nvtest::Spawn({nvtest::LauncherProgram(), "/c"});
  const unsigned long id = nvtest::WaitForWindow(nv::kDialogWindowTitle, 20000);
  ASSERT_NE(id, 0u);
  nvtest::Rect frame;
  for (int i = 0; i < 200; ++i) {  // until the manager has framed it
    frame = FrameOf(id);
    if (frame.width > 0) break;
    nvtest::SleepMs(50);
  }
  ASSERT_GT(frame.width, 547) << "no frame round the dialog";
  ASSERT_GT(frame.height, 260);
  const auto p = dialog::PlaceTwips(1024 * 15.0, 768 * 15.0, frame.width * 15.0,
                                    frame.height * 15.0);
  EXPECT_EQ(frame.x, dialog::TwipsToPixels(p.left));
  EXPECT_EQ(frame.y, dialog::TwipsToPixels(p.top));
  dialog.Kill();
}

// openbox draws a minimise button despite the hints; the dialog has no
// task-bar entry to come back from, so it must not stay iconified.
TEST(DialogUnderWindowManager, ComesBackWhenIconified) {
  const std::string bin = nvtest::BinDir();
  nvtest::Proc dialog = nvtest::Spawn({bin + "/Nivorelle.scr", "/c"});
  const unsigned long id = nvtest::WaitForWindow(nv::kDialogWindowTitle, 20000);
  ASSERT_NE(id, 0u);
  const std::string info = nvtest::TmpDir() + "/state.txt";
  auto shown = [&] {
    nvtest::Sh("{ xwininfo -id " + std::to_string(id) + "; xprop -id " + std::to_string(id) +
               " WM_STATE; } >'" + info + "' 2>&1");
    const std::string s = nvtest::ReadFile(info);
    return s.find("IsViewable") != std::string::npos &&
           s.find("window state: Normal") != std::string::npos;
  };
  for (int i = 0; i < 200 && !shown(); ++i) nvtest::SleepMs(50);
  ASSERT_TRUE(shown()) << nvtest::ReadFile(info);
  // The manager iconifies by unmapping the window: seen by a client of our
  // own, however briefly it lasts.
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  XSelectInput(dpy, Window(id), StructureNotifyMask);
  XSync(dpy, False);
  ASSERT_EQ(nvtest::Sh("xdotool windowminimize " + std::to_string(id)), 0);
  bool iconified = false;
  for (int i = 0; i < 500 && !iconified; ++i) {
    XEvent ev;
    iconified = XCheckTypedWindowEvent(dpy, Window(id), UnmapNotify, &ev);
    if (!iconified) nvtest::SleepMs(20);
  }
  XCloseDisplay(dpy);
  ASSERT_TRUE(iconified) << "the manager never iconified it";
  bool back = false;
  for (int i = 0; i < 100 && !(back = shown()); ++i) nvtest::SleepMs(50);
  EXPECT_TRUE(back) << nvtest::ReadFile(info);
  EXPECT_TRUE(dialog.Running());
  dialog.Kill();
}
