// One monitor: activation draws bills into the host's window; deactivation
// leaves no process of ours, and a second activation works the same. The
// options of the host's settings tool reach the renderer and leave the
// settings file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/hosts/host_world.h"

namespace hosttest {
namespace {

TEST(XScreenSaverHost, ActivationDrawsAndDeactivationLeavesNothing) {
  HostWorld host;
  ASSERT_TRUE(host.Start()) << host.Log();
  const int width = nvtest::Grab().width;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(host.Command("-activate"), 0);
    ASSERT_TRUE(host.WaitUntilDrawn(1, {{0, width}})) << "round " << round << "\n" << host.Log();
    ASSERT_EQ(host.Command("-deactivate"), 0);
    EXPECT_TRUE(host.WaitUntilNoneOfOurs(10000)) << "round " << round << "\n" << host.Log();
  }
}

// The renderer's command line, its arguments joined by spaces; empty
// when no renderer of ours runs.
std::string RendererLine(const HostWorld& host) {
  for (pid_t p : host.Ours()) {
    const std::string proc = "/proc/" + std::to_string(p);
    std::error_code ec;
    if (std::filesystem::read_symlink(proc + "/exe", ec).filename() != "Nivorelle.dll") continue;
    std::string line = nvtest::ReadFile(proc + "/cmdline");
    for (char& c : line) c = c ? c : ' ';
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  return std::string();
}

TEST(XScreenSaverHost, SettingsToolOptionsReachTheRendererAndLeaveTheFile) {
  HostWorld host;
  const nvtest::Image screen = nvtest::Grab();
  // Other values than the options', and the size the run writes anyway, so
  // that any other write shows.
  host.SetSetting("Num", " 5000");
  host.SetSetting("AllMonitors", " 1");
  host.SetSetting("KeepAspect", " 0");
  host.SetSetting("MaxFps", " 60");
  host.SetSetting("Width", " " + std::to_string(screen.width));
  host.SetSetting("Height", " " + std::to_string(screen.height));
  const std::string ini = host.folder() + "/home/.config/t_vosk_temp/Nivorelle.ini";
  const std::string before = nvtest::ReadFile(ini);
  ASSERT_NE(before.find("MaxFps= 60"), std::string::npos) << before;

  ASSERT_TRUE(host.Start("--root -count 300 --max-fps=20 --primary-only -keep-aspect"))
      << host.Log();
  ASSERT_EQ(host.Command("-activate"), 0);
  ASSERT_TRUE(host.WaitUntilDrawn(1, {{0, screen.width}})) << host.Log();
  const std::string line = RendererLine(host);
  EXPECT_NE(line.find(" --window-id 0x"), std::string::npos) << line;
  EXPECT_NE(line.find(" --count 300 --max-fps 20 --primary-only --keep-aspect"), std::string::npos)
      << line;
  ASSERT_EQ(host.Command("-deactivate"), 0);
  EXPECT_TRUE(host.WaitUntilNoneOfOurs(10000)) << host.Log();
  EXPECT_EQ(nvtest::ReadFile(ini), before);
}

}  // namespace
}  // namespace hosttest
