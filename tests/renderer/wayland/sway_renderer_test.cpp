// The real Nivorelle.dll drawing natively under a headless sway with two
// outputs of different sizes and a bar on the first, watched from outside:
// grim's shots of each output, wtype's keys, a virtual pointer, signals,
// outputs coming and going, the compositor killed.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/nvtest.h"
#include "tests/support/wayland/sway_support.h"

namespace {

using nvtest::Proc;
using nvtest::sway::LookAt;
using nvtest::sway::Shot;
using nvtest::sway::StartRenderer;
using nvtest::sway::WaitForScene;

constexpr int kShowMs = 30000;  // a new layer surface shows after 1.2-1.6 s; a loaded machine
constexpr int kStillRunningMs = 1500;

// A key as a user types it; the delay lets the renderer bind the keyboard
// that wtype's virtual one brings before the press arrives.
int Type(const std::string& key) {
  return nvtest::Sh("wtype -s 300 -k " + key + " >/dev/null 2>&1");
}

std::string Log() { return nvtest::ReadFile(nvtest::TmpDir() + "/renderer.log"); }

TEST(SwayRenderer, ASceneOnEachOutputOverTheBar) {
  Proc proc = StartRenderer();
  EXPECT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
  EXPECT_TRUE(WaitForScene("HEADLESS-2", kShowMs)) << Log();
  const nvtest::Image first = Shot("HEADLESS-1"), second = Shot("HEADLESS-2");
  EXPECT_EQ(first.width, 1024);
  EXPECT_EQ(first.height, 768);
  EXPECT_EQ(second.width, 800);
  EXPECT_EQ(second.height, 600);
  // The bar's rows in particular: the scene lies over it.
  long barPixels = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < first.width; ++x) {
      const uint8_t* p = first.At(x, y);
      barPixels += p[0] == 255 && p[1] == 0 && p[2] == 255;
    }
  }
  EXPECT_EQ(barPixels, 0);
  EXPECT_TRUE(proc.Running());
}

// AllMonitors=0: the scene on the first output, the others black (covered,
// as the other monitors on X11).
TEST(SwayRenderer, PrimaryOnlyBlacksTheOtherOutputs) {
  Proc proc = StartRenderer({"--primary-only"});
  ASSERT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
  const auto black = [] {
    const nvtest::Image shot = Shot("HEADLESS-2");
    return shot.width == 800 && LookAt(shot).black == 1.0;
  };
  bool blackened = false;
  for (int i = 0; i < 300 && !blackened; ++i) {
    blackened = black();
    if (!blackened) nvtest::SleepMs(100);
  }
  EXPECT_TRUE(blackened) << Log();
  // And it stays so while the first output goes on with frames.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(black()) << "shot " << i;
    nvtest::SleepMs(100);
  }
  EXPECT_TRUE(proc.Running());
}

// Pixels of HEADLESS-2 other than its commonest colour, in a shot that
// shows the cursor (grim -c), while a virtual pointer rests on its middle.
// Shots are taken until the cursor shows (or, with hidden, until it no longer
// does): the renderer hides it only once the pointer's enter reaches it.
long CursorPixels(bool hidden = false) {
  // The layout is 1824 x 768: HEADLESS-2's middle is (1424, 300).
  Proc pointer = nvtest::Spawn({NV_POINTER_MOVER, "at", "7807", "3906", "2000"});
  long odd = -1;
  for (int i = 0; i < 20 && (hidden ? odd != 0 : odd <= 0); ++i) {
    nvtest::SleepMs(100);
    const std::string path = nvtest::TmpDir() + "/cursor.ppm";
    if (nvtest::Sh("grim -c -t ppm -o HEADLESS-2 " + path) != 0) continue;
    const nvtest::Image shot = Shot("HEADLESS-2");  // without the cursor
    const std::string bytes = nvtest::ReadFile(path);
    if (shot.width == 0 || bytes.size() < shot.rgb.size()) continue;
    const uint8_t* withCursor = reinterpret_cast<const uint8_t*>(bytes.data() + bytes.size() -
                                                                 shot.rgb.size());
    odd = 0;
    for (size_t k = 0; k + 2 < shot.rgb.size(); k += 3) {
      odd += withCursor[k] != shot.rgb[0] || withCursor[k + 1] != shot.rgb[1] ||
             withCursor[k + 2] != shot.rgb[2];
    }
  }
  pointer.Wait(5000);
  return odd;
}

TEST(SwayRenderer, ThePointerIsHiddenOverItsSurfaces) {
  // Over the desktop, sway shows its cursor in such a shot.
  ASSERT_GT(CursorPixels(), 0);
  // Over our black surface (AllMonitors=0), nothing but black.
  Proc proc = StartRenderer({"--primary-only"});
  ASSERT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
  bool black = false;
  for (int i = 0; i < 300 && !black; ++i) {
    black = LookAt(Shot("HEADLESS-2")).black == 1.0;
    if (!black) nvtest::SleepMs(100);
  }
  ASSERT_TRUE(black);
  EXPECT_EQ(CursorPixels(true), 0);
  EXPECT_TRUE(proc.Running());
}

TEST(SwayRenderer, CharacterKeysEndTheRunWithStatusZero) {
  for (const char* key : {"a", "Return", "Escape", "space"}) {
    SCOPED_TRACE(key);
    Proc proc = StartRenderer();
    ASSERT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
    EXPECT_EQ(Type(key), 0);
    EXPECT_EQ(proc.Wait(10000), 0) << Log();
  }
}

TEST(SwayRenderer, OtherKeysAndThePointerAreIgnored) {
  Proc proc = StartRenderer();
  ASSERT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
  for (const char* key : {"F5", "Left", "Shift_L", "Control_L", "Super_L"}) {
    EXPECT_EQ(Type(key), 0) << key;
    EXPECT_EQ(proc.Wait(kStillRunningMs), -1) << key << " ended the run";
  }
  // Sweeps over both outputs and clicks.
  EXPECT_EQ(nvtest::Sh(std::string(NV_POINTER_MOVER) + " 40"), 0);
  EXPECT_EQ(proc.Wait(kStillRunningMs), -1) << "the pointer ended the run";
  // Still drawing, and still listening.
  EXPECT_TRUE(WaitForScene("HEADLESS-2", kShowMs));
  EXPECT_EQ(Type("a"), 0);
  EXPECT_EQ(proc.Wait(10000), 0) << Log();
}

TEST(SwayRenderer, StopSignalsEndTheRunWithStatusZero) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    Proc proc = StartRenderer();
    ASSERT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
    kill(proc.pid(), sig);
    EXPECT_EQ(proc.Wait(5000), 0) << Log();
    // Its surfaces go with it.
    EXPECT_TRUE(nvtest::sway::WaitForNoScene("HEADLESS-1", kShowMs));
  }
}

TEST(SwayRenderer, TheCompositorGoneEndsTheRunWithStatusZero) {
  Proc proc = StartRenderer();
  ASSERT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
  const int sway = nvtest::sway::SwayPid();
  ASSERT_GT(sway, 0);
  ASSERT_EQ(kill(sway, SIGKILL), 0);
  EXPECT_EQ(proc.Wait(10000), 0) << Log();
}

TEST(SwayRenderer, FollowsOutputsAddedAndRemoved) {
  Proc proc = StartRenderer();
  ASSERT_TRUE(WaitForScene("HEADLESS-2", kShowMs)) << Log();
  ASSERT_EQ(nvtest::sway::SwayMsg("create_output"), 0);
  ASSERT_EQ(nvtest::sway::SwayMsg("output HEADLESS-3 mode 640x480 position 1824 0"), 0);
  EXPECT_TRUE(WaitForScene("HEADLESS-3", kShowMs)) << Log();
  EXPECT_EQ(Shot("HEADLESS-3").width, 640);
  // Asked to disable an output (sway 1.7 answers success and keeps a
  // headless one: FollowsAnOutputReallyRemoved removes one for real).
  ASSERT_EQ(nvtest::sway::SwayMsg("output HEADLESS-2 disable"), 0);
  EXPECT_EQ(proc.Wait(kStillRunningMs), -1) << Log();
  // The others go on with new frames.
  const nvtest::Image before = Shot("HEADLESS-1");
  bool moved = false;
  for (int i = 0; i < 100 && !moved; ++i) {
    nvtest::SleepMs(100);
    moved = Shot("HEADLESS-1").rgb != before.rgb;
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(LookAt(Shot("HEADLESS-3")).scene());
  EXPECT_EQ(Type("a"), 0);
  EXPECT_EQ(proc.Wait(10000), 0) << Log();
}

// The renderer's layer surfaces from its protocol log (WAYLAND_DEBUG): for
// each one alive at the end, the wl_output it was made for; and the
// wl_output objects whose globals the compositor removed.
struct Surfaces {
  std::map<std::string, std::string> alive;     // zwlr_layer_surface_v1 id -> its wl_output id
  std::map<std::string, std::string> outputOf;  // wl_output id -> the global's name
  std::vector<std::string> removedGlobals;
  int made = 0;
};

Surfaces ReadSurfaces(const std::string& log) {
  Surfaces s;
  std::istringstream in(log);
  const std::regex bind(
      R"(-> wl_registry@\d+\.bind\((\d+), "wl_output", \d+, new id \[unknown\]@(\d+)\))");
  const std::regex make(
      R"(get_layer_surface\(new id zwlr_layer_surface_v1@(\d+), wl_surface@\d+, wl_output@(\d+))");
  const std::regex gone(R"(-> zwlr_layer_surface_v1@(\d+)\.destroy\(\))");
  const std::regex removed(R"(wl_registry@\d+\.global_remove\((\d+)\))");
  std::smatch m;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, m, bind)) {
      s.outputOf[m[2]] = m[1];
    } else if (std::regex_search(line, m, make)) {
      s.alive[m[1]] = m[2];
      ++s.made;
    } else if (std::regex_search(line, m, gone)) {
      s.alive.erase(m[1]);
    } else if (std::regex_search(line, m, removed)) {
      s.removedGlobals.push_back(m[1]);
    }
  }
  return s;
}

// An output really removed during a run (a nested sway's output window
// closed), and one added: a surface for each output there is, the removed
// output's surface destroyed, the run alive and drawing on the others.
TEST(SwayRenderer, FollowsAnOutputReallyRemoved) {
  const nvtest::sway::NestedSway nested(2);
  ASSERT_EQ(nested.problem(), "");
  Proc proc = StartRenderer({}, {"WAYLAND_DEBUG=client"});
  ASSERT_TRUE(WaitForScene("WL-1", kShowMs)) << Log().substr(0, 4000);
  ASSERT_TRUE(WaitForScene("WL-2", kShowMs));
  ASSERT_EQ(nvtest::sway::SwayMsg("create_output"), 0);
  ASSERT_TRUE(WaitForScene("WL-3", kShowMs));
  EXPECT_EQ(ReadSurfaces(Log()).alive.size(), 3u);

  ASSERT_EQ(nested.CloseOutput("WL-2"), 0);
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    const auto names = nested.Outputs();
    gone = std::find(names.begin(), names.end(), "WL-2") == names.end() && names.size() == 2;
    if (!gone) nvtest::SleepMs(100);
  }
  ASSERT_TRUE(gone) << "the nested sway kept WL-2";
  EXPECT_EQ(proc.Wait(kStillRunningMs), -1);

  // The others go on with new frames.
  const nvtest::Image before = Shot("WL-1");
  bool moved = false;
  for (int i = 0; i < 100 && !moved; ++i) {
    nvtest::SleepMs(100);
    moved = Shot("WL-1").rgb != before.rgb;
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(WaitForScene("WL-3", kShowMs));

  // One surface less, and it was the removed output's.
  Surfaces s;
  for (int i = 0; i < 100; ++i) {
    s = ReadSurfaces(Log());
    if (s.alive.size() == 2) break;
    nvtest::SleepMs(100);
  }
  EXPECT_EQ(s.made, 3);
  ASSERT_EQ(s.alive.size(), 2u);
  ASSERT_FALSE(s.removedGlobals.empty());
  for (const auto& [surface, output] : s.alive) {
    const std::string global = s.outputOf[output];
    EXPECT_FALSE(global.empty()) << "wl_output@" << output;
    EXPECT_EQ(std::count(s.removedGlobals.begin(), s.removedGlobals.end(), global), 0)
        << "zwlr_layer_surface_v1@" << surface << " is still on the removed output";
  }
  EXPECT_TRUE(proc.Running());
  proc.Kill(SIGTERM);
  EXPECT_EQ(proc.Wait(10000), 0);
}

// Of the aligned 2x2 blocks of a shot with anything lit, the share whose
// four pixels are alike: 1.0 for a picture drawn at half the output's
// pixels and doubled, about 0.55 for one drawn at its own.
double UniformBlocks(const nvtest::Image& shot) {
  long lit = 0, uniform = 0;
  for (int y = 0; y + 1 < shot.height; y += 2) {
    for (int x = 0; x + 1 < shot.width; x += 2) {
      const uint8_t* p[4] = {shot.At(x, y), shot.At(x + 1, y), shot.At(x, y + 1),
                             shot.At(x + 1, y + 1)};
      bool any = false, same = true;
      for (const uint8_t* q : p) {
        any |= q[0] || q[1] || q[2];
        same &= q[0] == p[0][0] && q[1] == p[0][1] && q[2] == p[0][2];
      }
      lit += any;
      uniform += any && same;
    }
  }
  return lit ? double(uniform) / double(lit) : 1.0;
}

// Polls until HEADLESS-1 shows a scene of this pixel size drawn at its own
// pixels; the last census.
double WaitForSharpScene(int width, int height) {
  double census = 1.0;
  for (int i = 0; i < 300; ++i) {
    const nvtest::Image shot = Shot("HEADLESS-1");
    if (shot.width == width && shot.height == height && LookAt(shot).scene()) {
      census = UniformBlocks(shot);
      if (census < 0.9) break;
    }
    nvtest::SleepMs(100);
  }
  return census;
}

// A buffer of w x h pixels made for a surface, in the protocol log.
bool BufferMade(const std::string& log, int w, int h) {
  return log.find("create_buffer(new id wl_buffer@") != std::string::npos &&
         log.find(", " + std::to_string(w) + ", " + std::to_string(h) + ", ") != std::string::npos;
}

// An output at scale 2 gets a buffer of its own pixels, from the first
// configure on and when its scale or its transform changes during the
// run; the other output at scale 1 keeps its own.
TEST(SwayRenderer, SharpOnAScaleTwoOutputTurnedOrNot) {
  Proc proc = StartRenderer({}, {"WAYLAND_DEBUG=1"});
  ASSERT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log().substr(0, 2000);
  ASSERT_EQ(nvtest::sway::SwayMsg("output HEADLESS-1 mode 2048x1536 scale 2"), 0);
  EXPECT_LT(WaitForSharpScene(2048, 1536), 0.9);
  EXPECT_TRUE(BufferMade(Log(), 2048, 1536));
  EXPECT_NE(Log().find("set_buffer_scale(2)"), std::string::npos);
  EXPECT_TRUE(LookAt(Shot("HEADLESS-2")).scene());
  EXPECT_EQ(Shot("HEADLESS-2").width, 800);

  ASSERT_EQ(nvtest::sway::SwayMsg("output HEADLESS-1 transform 90"), 0);
  EXPECT_LT(WaitForSharpScene(1536, 2048), 0.9);
  EXPECT_TRUE(BufferMade(Log(), 1536, 2048));
  kill(proc.pid(), SIGTERM);
  EXPECT_EQ(proc.Wait(10000), 0);

  // Started on the turned scale-2 output: so from its first frame.
  ASSERT_TRUE(nvtest::sway::WaitForNoScene("HEADLESS-1", kShowMs));
  Proc again = StartRenderer({}, {"WAYLAND_DEBUG=1"});
  EXPECT_LT(WaitForSharpScene(1536, 2048), 0.9) << Log().substr(0, 2000);
  EXPECT_TRUE(BufferMade(Log(), 1536, 2048));
  EXPECT_TRUE(again.Running());
}

// MaxFps holds the frames below it on Wayland too (frames counted on the
// first output by the frame probe).
TEST(SwayRenderer, MaxFpsHoldsTheRate) {
  const double held = nvtest::ProbedFps({nvtest::RendererProgram(), "--count", "300", "--max-fps",
                                         "5"},
                                        NV_FRAME_PROBE, 5, 3.0);
  EXPECT_GT(held, 0);
  EXPECT_LE(held, 5.5);
}

// By default a compositor that answers wins over an X display; the
// environment, and over it the command line, choose X11 all the same.
TEST(SwayRenderer, TheCompositorWinsOverAnXDisplayByDefault) {
  Proc proc = StartRenderer({}, {"DISPLAY=:987"});
  EXPECT_TRUE(WaitForScene("HEADLESS-1", kShowMs)) << Log();
  EXPECT_TRUE(proc.Running());
  for (const char* line : {"NIVORELLE_BACKEND=x11 ", "NIVORELLE_BACKEND=wayland --x11"}) {
    SCOPED_TRACE(line);
    const std::string l = line;
    const size_t cut = l.find(' ');
    const nvtest::Outcome o = nvtest::Run("env DISPLAY=:987 " + l.substr(0, cut) + " " +
                                          nvtest::RendererProgram() + " " + l.substr(cut + 1));
    // X was asked, and that display does not answer.
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("\":987\""), std::string::npos) << o.err;
  }
}

// Missing parts: one line on stderr, status 1, nothing shown.
TEST(SwayRenderer, WhatIsMissingIsOneLineAndStatusOne) {
  struct Case {
    const char* env;
    const char* args;
    const char* said;
  };
  const std::string program = nvtest::RendererProgram();
  const Case cases[] = {
      {"WAYLAND_DISPLAY=/nonexistent/wayland-9", "--wayland", "Wayland compositor"},
      {"WAYLAND_DISPLAY=/nonexistent/wayland-9", "", "Wayland compositor"},
      {"NIVORELLE_BACKEND=wayland WAYLAND_DISPLAY=/nonexistent/wayland-9", "", "Wayland"},
      {"NIVORELLE_BACKEND=sideways", "", "NIVORELLE_BACKEND"},
      // A socket name needs the runtime folder: libwayland's own complaint
      // is not a second line.
      {"-u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-5", "--wayland", "XDG_RUNTIME_DIR"},
      // No compositor there, but an X display to try: X's answer.
      {"WAYLAND_DISPLAY=/nonexistent/wayland-9 DISPLAY=:987", "", "\":987\""},
      // GLUT's -display names an X display: X11 even with a compositor.
      {"", "-display :987", "\":987\""},
      {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json", "", "EGL"},
      {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json", "--wayland", "EGL"},
      // Forced to X11 under sway with no X display: X's own answer.
      {"", "--x11", "DISPLAY"},
      {"NIVORELLE_BACKEND=x11", "", "DISPLAY"},
      {"", "--wayland --window-id 0x123", "X window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " " + c.args);
    const nvtest::Outcome o = nvtest::Run("env -u DISPLAY " + std::string(c.env) + " " + program +
                                          " " + c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(nvtest::Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // The bar is as it was: nothing of ours was ever shown.
  EXPECT_GT(LookAt(Shot("HEADLESS-1")).magenta, 0);
}

}  // namespace
