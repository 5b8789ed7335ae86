// The installed tree (cmake --install into a DESTDIR of the test's own):
// its layout, and both programs run from it through either link.
#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/contract.h"
#include "tests/packaging/package_support.h"

namespace {

using namespace pkgtest;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::string& path) {
  const std::string b = Slurp(path);
  if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    return int((uint8_t(b[at]) << 24) | (uint8_t(b[at + 1]) << 16) | (uint8_t(b[at + 2]) << 8) |
               uint8_t(b[at + 3]));
  };
  return {be32(16), be32(20)};
}

// Installed to the package's /usr and to the configured default /usr/local:
// the same layout under each, and the hosts' entry names the saver there.
TEST(PackageInstall, LayoutUnderEitherPrefix) {
  for (const std::string prefix : {"/usr", ""}) {
    SCOPED_TRACE("prefix " + (prefix.empty() ? std::string("(default)") : prefix));
    const std::string dest = Install(nvtest::TmpDir() + "/root" + (prefix.empty() ? "-default" : ""),
                                     prefix);
    const std::string usr = prefix.empty() ? "usr/local" : "usr";
    std::map<std::string, std::string> want;
    for (const auto& [path, kind] : ExpectedTree()) want[usr + path.substr(3)] = kind;
    EXPECT_EQ(Tree(dest), want);

    const std::string root = dest + "/" + usr;
    const std::string launcher = fs::canonical(root + "/lib/nivorelle/Nivorelle.scr");
    for (const char* link : {"/bin/nivorelle", "/libexec/xscreensaver/nivorelle"})
      EXPECT_EQ(fs::canonical(root + link), launcher) << link;

    const std::string saver = "/" + usr + "/libexec/xscreensaver/nivorelle";
    const std::string entry = Slurp(root + "/share/applications/screensavers/nivorelle.desktop");
    EXPECT_NE(entry.find("\nExec=" + saver + " --root\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTryExec=" + saver + "\n"), std::string::npos) << entry;

    for (int n : {16, 32, 48, 64, 128, 256}) {
      const std::string s = std::to_string(n);
      EXPECT_EQ(PngSize(root + "/share/icons/hicolor/" + s + "x" + s + "/apps/nivorelle.png"),
                std::make_pair(n, n));
    }
  }
}

// The committed icons are what the picture script makes.
TEST(PackageInstall, IconsAreTheScriptsOutput) {
  const std::string out = nvtest::TmpDir() + "/icons";
  const Output o = Capture("/usr/bin/python3 " +
                           Q(nvtest::SourceDir() + "/assets/icon/make_icons.py") + " " + Q(out) +
                           " && diff -r " + Q(out + "/hicolor") + " " +
                           Q(nvtest::SourceDir() + "/assets/icon/hicolor"));
  EXPECT_EQ(o.status, 0) << o.text;
}

class PackageInstalledRun : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { root_ = Install(nvtest::TmpDir() + "/root"); }
  std::string Link() const { return root_ + GetParam(); }
  std::string root_;
};

TEST_P(PackageInstalledRun, SaverFindsTheRendererBesideTheLinksTargetAndDraws) {
  nvtest::Proc launcher = nvtest::Spawn({Link(), "/s"});
  const unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 30000);
  ASSERT_NE(w, 0u);
  // The renderer that runs is the installed one, found through the link.
  EXPECT_EQ(ProcessesOf(root_ + "/usr/lib/nivorelle/Nivorelle.dll").size(), 1u);
  EXPECT_EQ(ProcessesOf(root_ + "/usr/lib/nivorelle/Nivorelle.scr"),
            std::vector<int>{launcher.pid()});
  EXPECT_GE(WaitForLitPixels(2000), 2000);
  PressKey(w, "a");
  EXPECT_TRUE(nvtest::WaitForNoWindow(nv::kRendererWindowTitle, 10000));
  EXPECT_EQ(launcher.Wait(5000), 0);
}

TEST_P(PackageInstalledRun, ConfigureShowsTheDialog) {
  nvtest::Proc launcher = nvtest::Spawn({Link(), "/c"});
  // Only shown when the renderer was found beside the launcher.
  EXPECT_NE(nvtest::WaitForWindow(nv::kDialogWindowTitle, 30000), 0u);
  EXPECT_TRUE(launcher.Running());
  launcher.Kill(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Links, PackageInstalledRun,
                         ::testing::Values("/usr/bin/nivorelle",
                                           "/usr/libexec/xscreensaver/nivorelle"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "bin" : "libexec_xscreensaver");
                         });

}  // namespace
