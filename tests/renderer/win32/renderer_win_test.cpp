// The real renderer under Wine: found by its title from another Windows
// process, over the whole screen, both pictures of the bill in turn, and
// ended by character keys only. Keys and screenshots come from the Linux
// side of the world, through its X server.
#include <gtest/gtest.h>

#include <string>

#include "platform/contract.h"
#include "platform/handover.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/wine_support.h"

namespace {

using nvwin::CountColours;
using nvwin::GrabScreen;
using nvwin::Process;

const std::string kRenderer = nvwin::WinPath(NV_RENDERER);

class RendererWin : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nv::CreateHandoverFolder());
    // Red front, green back: which one is bound shows in the picture.
    ASSERT_TRUE(nvwin::WriteBytes(nv::HandoverPath(nv::kFrontTextureName),
                                  nvtest::SolidBmp(64, 64, 230, 30, 30)));
    ASSERT_TRUE(nvwin::WriteBytes(nv::HandoverPath(nv::kBackTextureName),
                                  nvtest::SolidBmp(64, 64, 30, 230, 30)));
  }

  // The renderer, once its window is there.
  Process StartRenderer() {
    Process p = Process::Start(kRenderer);
    EXPECT_TRUE(p.Started()) << kRenderer;
    window_ = nvwin::WaitForWindow(nv::kRendererWindowTitle, 30000);
    EXPECT_NE(window_, nullptr) << "no window titled " << nv::kRendererWindowTitle;
    return p;
  }

  // Until the picture shows lit bills (the first frames may not be on screen yet).
  nvwin::ColourCount WaitForBills() {
    nvwin::ColourCount n;
    for (int i = 0; i < 100 && n.lit < 5000; ++i) {
      Sleep(100);
      n = CountColours(GrabScreen());
    }
    return n;
  }

  HWND window_ = nullptr;
};

TEST_F(RendererWin, FoundByTitleCoversTheScreenAndShowsFrontThenBack) {
  Process renderer = StartRenderer();
  ASSERT_NE(window_, nullptr);

  RECT outer{}, client{};
  ASSERT_TRUE(GetWindowRect(window_, &outer));
  ASSERT_TRUE(GetClientRect(window_, &client));
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.right, width);
  EXPECT_EQ(outer.bottom, height);
  // No frame or caption takes from the picture.
  EXPECT_EQ(client.right, width);
  EXPECT_EQ(client.bottom, height);

  // The front for frames 1 to 401: red bills, no green ones.
  const nvwin::ColourCount front = WaitForBills();
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_GT(front.lit, 5000u);
  EXPECT_GT(front.red, front.lit / 2);
  EXPECT_LT(front.green, front.lit / 50);

  // Then the back, from frame 402 on: green bills, no red ones.
  nvwin::ColourCount back;
  for (int i = 0; i < 240 && back.green <= back.lit / 2; ++i) {
    Sleep(250);
    back = CountColours(GrabScreen());
  }
  EXPECT_GT(back.lit, 5000u);
  EXPECT_GT(back.green, back.lit / 2) << "the back picture never came";
  EXPECT_LT(back.red, back.lit / 50);
  EXPECT_TRUE(renderer.Running());
}

TEST_F(RendererWin, OnlyCharacterKeysEndIt) {
  Process renderer = StartRenderer();
  ASSERT_NE(window_, nullptr);
  WaitForBills();
  // Keys through the X server's test extension, as a keyboard sends them.
  for (const char* ignored : {"key Shift_L", "key Control_L", "key Alt_L", "key F1", "key F10",
                              "key Left", "key Down", "click 1", "click 3", "mousemove 300 200"}) {
    nvwin::Unix(std::string("xdotool ") + ignored);
    Sleep(300);
    EXPECT_TRUE(renderer.Running()) << "ended by " << ignored;
  }
  // And the frames go on: no key left it stuck in a menu loop.
  const nvwin::Image before = GrabScreen();
  Sleep(500);
  const nvwin::Image after = GrabScreen();
  ASSERT_FALSE(before.rgb.empty());
  EXPECT_NE(before.rgb, after.rgb) << "the picture stands still";
  nvwin::Unix("xdotool key a");
  EXPECT_EQ(renderer.Wait(15000), 0);
  EXPECT_TRUE(nvwin::WaitForNoWindow(nv::kRendererWindowTitle, 5000));
}

// MaxFps caps the frame rate by sleeping between frames (the swap interval
// has no effect on Xvfb): 401 frames at 40 a second take 10 s at least.
TEST_F(RendererWin, MaxFpsHoldsFramesBack) {
  ASSERT_TRUE(nvwin::WriteBytes(nv::HandoverPath(nv::kSettingsFileName),
                                "[Section]\r\nNum= 200\r\nMaxFps= 40\r\n"));
  Process renderer = StartRenderer();
  ASSERT_NE(window_, nullptr);
  const ULONGLONG start = GetTickCount64();
  nvwin::ColourCount n;
  while (n.green <= n.lit / 2 && GetTickCount64() - start < 120000) {
    Sleep(200);
    n = CountColours(GrabScreen());
  }
  ASSERT_GT(n.green, n.lit / 2) << "the back picture never came";
  EXPECT_GE(GetTickCount64() - start, 10000u);
}

bool CursorShowing() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING);
}

TEST_F(RendererWin, HidesTheCursorWhileItRuns) {
  nvwin::Unix("xdotool mousemove 500 400");
  ASSERT_TRUE(CursorShowing());
  Process renderer = StartRenderer();
  ASSERT_NE(window_, nullptr);
  WaitForBills();
  EXPECT_FALSE(CursorShowing()) << "the system's cursor state, seen from another process";
  nvwin::Unix("xdotool key a");
  ASSERT_EQ(renderer.Wait(15000), 0);
  EXPECT_TRUE(CursorShowing());
}

class RendererWinKeys : public RendererWin, public testing::WithParamInterface<const char*> {};

TEST_P(RendererWinKeys, EndsTheRunWithStatusZero) {
  Process renderer = StartRenderer();
  ASSERT_NE(window_, nullptr);
  WaitForBills();
  nvwin::Unix(std::string("xdotool key ") + GetParam());
  EXPECT_EQ(renderer.Wait(15000), 0) << GetParam();
  EXPECT_TRUE(nvwin::WaitForNoWindow(nv::kRendererWindowTitle, 5000));
}

INSTANTIATE_TEST_SUITE_P(Keys, RendererWinKeys,
                         testing::Values("space", "Escape", "Return", "Delete", "7"));

// The settings file's Num, with the leading blank the launcher writes.
TEST_F(RendererWin, FewerBillsWithASmallerNum) {
  nvwin::ColourCount many, few;
  {
    Process renderer = StartRenderer();
    ASSERT_NE(window_, nullptr);
    many = WaitForBills();
  }
  ASSERT_TRUE(nvwin::WaitForNoWindow(nv::kRendererWindowTitle, 10000));
  ASSERT_TRUE(nvwin::WriteBytes(nv::HandoverPath(nv::kSettingsFileName),
                                "[Section]\r\nNum= 100\r\n"));
  {
    Process renderer = StartRenderer();
    ASSERT_NE(window_, nullptr);
    Sleep(2000);
    few = CountColours(GrabScreen());
  }
  EXPECT_GT(few.lit, 0u);
  EXPECT_LT(few.lit * 4, many.lit) << "100 bills against 2000";
}

}  // namespace
