// docs/idle.md's xautolock recipe for real, from an installed tree on the
// PATH: after a minute without input the saver starts; a key ends it.
#include <chrono>
#include <cstdlib>

#include "platform/contract.h"
#include "tests/packaging/package_support.h"

namespace {

using namespace pkgtest;
using Clock = std::chrono::steady_clock;

// Looks before it checks the time, so a timeout of 0 still gets one look; 5000 gives up to 51, at
// 0, 100 and so on to 5000 ms.
bool NoneLeft(const std::string& root, int timeoutMs) {
  for (int waited = 0;; waited += 100) {
    if (ProcessesOf(root + "/usr/lib/nivorelle/Nivorelle.scr").empty() &&
        ProcessesOf(root + "/usr/lib/nivorelle/Nivorelle.dll").empty())
      return true;
    if (waited >= timeoutMs) return false;
    nvtest::SleepMs(100);
  }
}

TEST(PackageXautolock, IdleMinuteStartsTheSaverAndAKeyEndsIt) {
  const std::string root = Install(nvtest::TmpDir() + "/root");
  const char* path = std::getenv("PATH");
  const auto start = Clock::now();
  // The tree's bin folder comes first in PATH, so the bare name nivorelle in the locker command
  // finds the installed link ahead of one from the system.
  nvtest::Proc xautolock = nvtest::Spawn({"xautolock", "-time", "1", "-locker", "nivorelle /s"},
                                         {"PATH=" + root +
                                          "/usr/bin:" + (path ? path : "/usr/bin:/bin")},
                                         nvtest::TmpDir() + "/xautolock.log");
  const unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 150000);
  // start was taken before the spawn, so this includes xautolock's own start-up; the bound of 50 s
  // below leaves slack under the one-minute setting.
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_NE(w, 0u) << nvtest::ReadFile(nvtest::TmpDir() + "/xautolock.log");
  EXPECT_TRUE(xautolock.Running());
  // Started by the idle time, not at once.
  EXPECT_GE(waited, 50.0);
  std::cout << "saver started after " << waited << " s idle\n";
  EXPECT_EQ(ProcessesOf(root + "/usr/lib/nivorelle/Nivorelle.scr").size(), 1u);
  EXPECT_GE(WaitForLitPixels(2000), 2000);

  PressKey(w, "a");
  EXPECT_TRUE(nvtest::WaitForNoWindow(nv::kRendererWindowTitle, 10000));
  // The window can vanish before the processes behind it have ended, so both programs are polled
  // for.
  EXPECT_TRUE(NoneLeft(root, 5000));
  EXPECT_TRUE(xautolock.Running());
}

}  // namespace
