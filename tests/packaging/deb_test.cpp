// The Debian package, built with cpack from the build tree into the test's
// own folder and unpacked there with dpkg-deb (the system is never touched).
#include <iostream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/packaging/package_support.h"

namespace {

using namespace pkgtest;

// Builds the package; its path, or empty.
std::string BuildDeb() {
  const std::string out = nvtest::TmpDir() + "/pkg";
  const Output o = Capture(Q(NV_CPACK) + " --config " +
                           Q(std::string(NV_BUILD_DIR) + "/CPackConfig.cmake") + " -B " + Q(out));
  EXPECT_EQ(o.status, 0) << o.text;
  const std::string arch = Capture("dpkg --print-architecture").text;
  const std::string deb = out + "/nivorelle_" NV_VERSION "_" + arch.substr(0, arch.find('\n')) +
                          ".deb";
  EXPECT_TRUE(nvtest::Exists(deb)) << o.text;
  return nvtest::Exists(deb) ? deb : "";
}

std::string Field(const std::string& deb, const std::string& name) {
  std::string v = Capture("dpkg-deb -f " + Q(deb) + " " + name).text;
  while (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

TEST(PackageDeb, LintCleanWithControlFieldsFromTheBinaries) {
  const std::string deb = BuildDeb();
  ASSERT_FALSE(deb.empty());

  const Output lint = Capture("lintian --tag-display-limit 0 --fail-on error,warning " + Q(deb));
  std::cout << "lintian:\n" << lint.text;
  EXPECT_EQ(lint.status, 0) << lint.text;
  EXPECT_FALSE(std::regex_search(lint.text, std::regex("^[EW]: ", std::regex::multiline)))
      << lint.text;

  EXPECT_EQ(Field(deb, "Package"), "nivorelle");
  EXPECT_EQ(Field(deb, "Version"), NV_VERSION);
  EXPECT_EQ(Field(deb, "Section"), "x11");
  EXPECT_EQ(Field(deb, "Priority"), "optional");

  // Depends come from the binaries: the libraries they link, each a package
  // that this machine (where they were built and run) really has.
  const std::string depends = Field(deb, "Depends");
  std::cout << "Depends: " << depends << "\n";
  std::set<std::string> names;
  std::stringstream groups(depends);
  for (std::string group; std::getline(groups, group, ',');) {
    // Each group is one library; one of its alternatives must be installed here.
    bool installed = false;
    std::stringstream alts(group);
    for (std::string alt; std::getline(alts, alt, '|');) {
      std::stringstream words(alt);
      std::string name;
      words >> name;
      names.insert(name);
      installed = installed || Capture("dpkg-query -W -f='${Status}' " + Q(name) +
                                       " | grep -q 'install ok installed'")
                                       .status == 0;
    }
    EXPECT_TRUE(installed) << group;
  }
  for (const char* lib : {"libc6", "libstdc++6", "libqt6widgets6", "libqt6gui6", "libqt6core6",
                          "libglut3.12", "libsdl2-mixer-2.0-0", "libcdio19", "libx11-6"})
    EXPECT_TRUE(names.count(lib)) << lib << " missing from " << depends;
}

TEST(PackageDeb, UnpackedTreeIsTheInstallLayoutAndValidates) {
  const std::string deb = BuildDeb();
  ASSERT_FALSE(deb.empty());
  const std::string root = nvtest::TmpDir() + "/unpacked";
  ASSERT_EQ(Capture("dpkg-deb -x " + Q(deb) + " " + Q(root)).status, 0);
  EXPECT_EQ(Tree(root), ExpectedTree());

  // Stripped: no symbol table left in either program.
  for (const char* prog : {"Nivorelle.scr", "Nivorelle.dll", "nivorelle-idle"}) {
    const Output o = Capture("readelf -S " + Q(root + "/usr/lib/nivorelle/" + prog));
    EXPECT_EQ(o.status, 0) << o.text;
    EXPECT_EQ(o.text.find(".symtab"), std::string::npos) << prog;
    EXPECT_EQ(o.text.find(".debug_info"), std::string::npos) << prog;
  }

  const std::string share = root + "/usr/share";
  struct Check {
    const char* what;
    std::string command;
  };
  const Check checks[] = {
      {"AppStream", "appstreamcli validate --no-net " +
                        Q(share + "/metainfo/example.nivorelle.Nivorelle.metainfo.xml")},
      {"settings entry",
       "desktop-file-validate " + Q(share + "/applications/nivorelle-settings.desktop")},
      {"hosts' entry",
       "desktop-file-validate " + Q(share + "/applications/screensavers/nivorelle.desktop")},
      {"idle watcher's autostart entry",
       "desktop-file-validate " + Q(share + "/nivorelle/nivorelle-idle.desktop")},
      {"XScreenSaver entry", "xmllint --noout " + Q(share + "/xscreensaver/config/nivorelle.xml")},
      {"manual page", "test -z \"$(man --warnings -E UTF-8 -l -Tutf8 -Z " +
                          Q(share + "/man/man6/nivorelle.6.gz") + " 2>&1 >/dev/null)\""},
      {"changelog", "gunzip -c " + Q(share + "/doc/nivorelle/changelog.gz") +
                        " | dpkg-parsechangelog -l - -S Version"
                        " | grep -qx " NV_VERSION},
  };
  for (const Check& c : checks) {
    const Output o = Capture(c.command);
    EXPECT_EQ(o.status, 0) << c.what << ":\n" << o.text;
    // A validator's error or warning fails it; hints and notes are fine.
    EXPECT_EQ(o.text.find("error"), std::string::npos) << c.what << ":\n" << o.text;
    EXPECT_EQ(o.text.find("warning"), std::string::npos) << c.what << ":\n" << o.text;
  }

  // What the entries start: the dialog by name on the PATH, the saver from
  // the folder the hosts accept, drawing into their window.
  const std::string settings = nvtest::ReadFile(share + "/applications/nivorelle-settings.desktop");
  for (const char* line : {"\nExec=nivorelle /c\n", "\nCategories=Settings;DesktopSettings;\n",
                           "\nName[ja]=", "\nComment=", "\nIcon=nivorelle\n"})
    EXPECT_NE(settings.find(line), std::string::npos) << line;
  // Shipped off: nothing in the system's autostart folder, the watcher by name.
  const std::string idle = nvtest::ReadFile(share + "/nivorelle/nivorelle-idle.desktop");
  EXPECT_NE(idle.find("\nExec=nivorelle --idle 600\n"), std::string::npos) << idle;
  const std::string xml = nvtest::ReadFile(share + "/xscreensaver/config/nivorelle.xml");
  EXPECT_NE(xml.find("gl=\"yes\""), std::string::npos);
  EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos);
  // The settings tool's controls for the run's overrides: the bill range of
  // the dialog, checkboxes that add their option only when ticked.
  for (const char* control :
       {"arg=\"--count %\"", "low=\"100\" high=\"5000\" default=\"2000\"", "arg=\"--max-fps %\"",
        "arg-set=\"--primary-only\"", "arg-set=\"--keep-aspect\""})
    EXPECT_NE(xml.find(control), std::string::npos) << control;
}

// The manual page names every mode, option and settings key.
TEST(PackageDeb, ManualPageCoversModesOptionsAndKeys) {
  const std::string page = Capture("MANWIDTH=200 man -E UTF-8 -l " +
                                   Q(nvtest::SourceDir() + "/packaging/nivorelle.6") + " | col -b")
                               .text;
  for (const char* section : {"NAME", "SYNOPSIS", "MODES", "HOSTED OPTIONS", "FILES", "SETTINGS",
                              "EXIT STATUS", "STARTING WHEN IDLE"})
    EXPECT_NE(page.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  for (const char* word : {"/s",
                           "/c",
                           "/p N",
                           "--root",
                           "--window-id ID",
                           "-window",
                           "--help",
                           "--count N",
                           "--max-fps N",
                           "--primary-only",
                           "--keep-aspect",
                           "Num",
                           "BGM区分",
                           "BGMﾘﾋﾟｰﾄ",
                           "BGMﾌｧｲﾙ",
                           "Width",
                           "Height",
                           "CDDevice",
                           "HomePage",
                           "AllMonitors",
                           "KeepAspect",
                           "MaxFps",
                           "t_vosk_temp",
                           "Tavorine1.alo",
                           "GL: nivorelle --root",
                           "xautolock -time",
                           "-locker \"nivorelle /s\"",
                           "xss-lock -- nivorelle /s",
                           "xset s",
                           "XSECURELOCK_SAVER=/usr/bin/nivorelle xsecurelock",
                           "XSECURELOCK_INSIDE_SAVER_MULTIPLEX",
                           "/usr/libexec/xscreensaver/nivorelle --root",
                           "XWayland"})
    EXPECT_NE(page.find(word), std::string::npos) << word;
}

}  // namespace
