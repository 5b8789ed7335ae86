// The real launcher and renderer against faults from outside: files swapped
// for FIFOs, links and junk, folders of other users, linked or open to all,
// full and read-only folders, crashes, a lost X server, no sound server.
// Every row ends in its defined outcome within seconds; the settings
// survive; nothing outside the hand-over folder is touched. The launcher
// starts with no session bus named, as from a plain X session or a starter
// that cleans the environment, and leaves no bus behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "platform/handover.h"
#include "tests/faults/bus_traces.h"
#include "tests/support/music_support.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace {

const char kIni[] = "[Section]\r\nNum= 300\r\n";

// kIni and blank lines after it, size bytes in all.
std::string IniOfSize(size_t size) { return kIni + std::string(size - (sizeof kIni - 1), '\n'); }

// How a run is brought to its end, or ends by itself.
enum class Ending { Key, Stop, RendererKill, RendererSegv, XServerKilled, ByItself };
// What the settings file must look like afterwards.
enum class Settings { Updated, Unchanged, StillFifo };

struct Ctx {
  std::string folder;    // the hand-over folder
  std::string outside;   // a file outside it that must stay as it was
  std::string extraIni;  // lines after kIni
  std::vector<std::string> args = {"/s"};
  std::vector<std::string> env;
  std::set<std::string> planted;  // names the row put in the folder itself
  nvtest::Proc stranger;          // another program's process, ended with the row
  std::string File(const std::string& name) const { return folder + "/" + name; }
};

struct Row {
  const char* name;
  std::function<void(Ctx&)> before = {};  // files and folders, before the launcher starts
  std::function<void(Ctx&)> during = {};  // while the launcher pauses before the renderer
  Ending ending = Ending::Key;
  Settings settings = Settings::Updated;
  const char* stderrLine = nullptr;            // must appear in the launcher's output
  int status = 0;                              // the launcher's exit status
  std::function<void(const Ctx&)> after = {};  // the row's own outcome
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

std::string Bin(const char* name) { return nvtest::BinDir() + "/" + name; }

void Fifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

bool IsFifo(const std::string& path) { return fs::is_fifo(fs::symlink_status(path)); }

// Waits until the launcher has written its second picture: the 500 ms pause
// before the renderer has begun.
void AwaitPause(const Ctx& c) {
  for (int i = 0; i < 500 && !fs::is_regular_file(fs::symlink_status(c.File("Tavorine2.alo"))); ++i)
    nvtest::SleepMs(5);
}

// The settings line key=value (CP932 keys written through the profile).
void Setting(Ctx& c, const std::string& key, const std::string& value) {
  c.extraIni += key + "=" + value + "\r\n";
}

// Processes of our renderer: its program, our world.
std::vector<pid_t> Renderers() {
  std::vector<pid_t> pids;
  const std::string exe = fs::canonical(Bin("Nivorelle.dll"));
  const std::string mark = "TEST_TMPDIR=" + nvtest::TmpDir();
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(e.path() / "exe", ec) != exe) continue;
    std::ifstream in(e.path() / "environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(in)), {});
    if (env.find(mark + '\0') != std::string::npos) pids.push_back(pid_t(std::stol(name)));
  }
  return pids;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line((std::istreambuf_iterator<char>(in)), {});
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  return pid_t(std::atol(line.c_str() + close + 4));  // ") S ppid"
}

// The private X server of this world: a child of the world's shell, which
// is the parent of the timeout that started us.
pid_t XServer() {
  const pid_t world = ParentOf(getppid());
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(e.path() / "comm");
    std::string c;
    std::getline(comm, c);
    if (c == "Xvfb" && ParentOf(pid_t(std::stol(name))) == world) return pid_t(std::stol(name));
  }
  return 0;
}

bool RenderersGone(int timeoutMs) {
  for (int t = 0; t < timeoutMs; t += 50) {
    if (Renderers().empty()) return true;
    nvtest::SleepMs(50);
  }
  return Renderers().empty();
}

// A small tmpfs over path, in this test's own mount namespace.
bool MountTmpfs(const std::string& path, const char* options) {
  return mount("none", path.c_str(), "tmpfs", 0, options) == 0;
}

std::string PasswdHome() {
  const passwd* pw = getpwuid(geteuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

// A picture header that promises far more than the file holds.
std::string CorruptBmp() {
  std::string b = "BM";
  b += std::string(12, '\xff');
  b += std::string("\x28\0\0\0", 4) + std::string("\xff\xff\0\0", 4) +
       std::string("\xff\xff\0\0", 4);
  b += std::string("\1\0\x20\0", 4) + std::string(24, '\0');
  return b;
}

void Untrusted(Ctx& c, mode_t mode, uid_t owner) {
  fs::create_symlink(c.outside, c.File("Tavorine1.alo"));
  c.planted.insert("Tavorine1.alo");
  ASSERT_EQ(chmod(c.folder.c_str(), mode), 0);
  ASSERT_EQ(chown(c.folder.c_str(), owner, getegid()), 0);
}

// The folder swapped for a link to a folder elsewhere, made by make.
void LinkedFolder(Ctx& c, const std::function<void(const std::string&)>& make) {
  const std::string elsewhere = nvtest::TmpDir() + "/elsewhere";
  fs::remove_all(c.folder);
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all);
  make(elsewhere);
  fs::create_symlink(elsewhere, c.folder);
}

// A refused link: nothing written where it leads.
void LinkUntouched(const Ctx& c) {
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(c.folder)));
  EXPECT_FALSE(fs::exists(c.File("Tavorine1.alo")));
  EXPECT_FALSE(fs::exists(c.File("Tavorine2.alo")));
}

void StaysLink(const Ctx& c) {
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(c.File("Tavorine1.alo"))));
  EXPECT_FALSE(fs::exists(c.File("Tavorine2.alo")));
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {.name = "SettingsFileIsAFifo",
       .before = [](Ctx& c) { Fifo(c.File("Nivorelle.ini")); },
       .settings = Settings::StillFifo},
      {.name = "PictureSwappedForAFifoInThePause",
       .during =
           [](Ctx& c) {
             AwaitPause(c);
             Fifo(c.File("Tavorine1.alo"));
             c.planted.insert("Tavorine1.alo");
           },
       .after = [](const Ctx& c) { EXPECT_TRUE(IsFifo(c.File("Tavorine1.alo"))); }},
      {.name = "PictureSwappedForJunkInThePause",
       .during =
           [](Ctx& c) {
             AwaitPause(c);
             nvtest::WriteFile(c.File("Tavorine1.alo"), CorruptBmp());
           }},
      {.name = "CdDeviceIsAFifo",
       .before =
           [](Ctx& c) {
             Fifo(nvtest::TmpDir() + "/sr1");
             Setting(c, "BGM\x8b\xe6\x95\xaa", " 1");
             Setting(c, "CDDevice", nvtest::TmpDir() + "/sr1");
           }},
      {.name = "CdImageNamesAFifo",
       .before =
           [](Ctx& c) {
             const std::string dir = nvtest::TmpDir() + "/disc";
             fs::create_directories(dir);
             const std::string cue = musictest::WriteCdImage(dir, {440}, 1.0);
             Fifo(dir + "/disc.bin");
             Setting(c, "BGM\x8b\xe6\x95\xaa", " 1");
             Setting(c, "CDDevice", cue);
           }},
      {.name = "WavFileIsAFifo",
       .before =
           [](Ctx& c) {
             Fifo(nvtest::TmpDir() + "/loop.wav");
             Setting(c, "BGM\x8b\xe6\x95\xaa", " 2");
             Setting(c, "BGM\xcc\xa7\xb2\xd9", nvtest::TmpDir() + "/loop.wav");
           }},
      {.name = "WavSwappedForAFifoInThePause",
       .before =
           [](Ctx& c) {
             Setting(c, "BGM\x8b\xe6\x95\xaa", " 2");
             Setting(c, "BGM\xcc\xa7\xb2\xd9", musictest::MakeWav("loop.wav", {{440, 0.5}}));
           },
       .during =
           [](Ctx& c) {
             AwaitPause(c);
             Fifo(nvtest::TmpDir() + "/loop.wav");
           }},
      {.name = "Mp3SwappedForAFifoInThePause",
       .before =
           [](Ctx& c) {
             Setting(c, "BGM\x8b\xe6\x95\xaa", " 2");
             Setting(c, "BGM\xcc\xa7\xb2\xd9", musictest::MakeMp3("song.mp3", {{440, 0.5}}));
           },
       .during =
           [](Ctx& c) {
             AwaitPause(c);
             Fifo(nvtest::TmpDir() + "/song.mp3");
           }},
      {.name = "PictureIsALinkOutOfTheFolder",
       .before = [](Ctx& c) { fs::create_symlink(c.outside, c.File("Tavorine1.alo")); },
       .after =
           [](const Ctx& c) {
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.File("Tavorine1.alo"))));
           }},
      // A folder refused: the run goes on with the default settings, and
      // --stop still ends it.
      {.name = "FolderOfAnotherUser",
       .before = [](Ctx& c) { Untrusted(c, 0700, 65534); },
       .ending = Ending::Stop,
       .settings = Settings::Unchanged,
       .stderrLine = "is not used: it belongs to another user",
       .after = StaysLink},
      {.name = "FolderOthersMayWrite",
       .before = [](Ctx& c) { Untrusted(c, 0770, geteuid()); },
       .ending = Ending::Stop,
       .settings = Settings::Unchanged,
       .stderrLine = "is not used: other users can write into it",
       .after = StaysLink},
      {.name = "FolderCannotBeMade",
       .before =
           [](Ctx& c) {
             nvtest::WriteFile(nvtest::TmpDir() + "/afile", "a file, not a folder");
             c.env = {"XDG_CONFIG_HOME=" + nvtest::TmpDir() + "/afile/config"};
           },
       .ending = Ending::Stop,
       .settings = Settings::Unchanged,
       .stderrLine = "cannot be made"},
      // As dotfile managers link it: the settings read and written, the
      // pictures written and drawn, all where the link leads.
      {.name = "FolderIsALinkOfOursToAFolderOfOurs",
       .before = [](Ctx& c) { LinkedFolder(c, [](const std::string&) {}); },
       .after =
           [](const Ctx& c) {
             EXPECT_TRUE(fs::is_symlink(fs::symlink_status(c.folder)));
             const std::string there = nvtest::TmpDir() + "/elsewhere";
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(there + "/Tavorine1.alo")));
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(there + "/Tavorine2.alo")));
           }},
      {.name = "FolderIsALinkOfAnotherUser",
       .before =
           [](Ctx& c) {
             LinkedFolder(c, [](const std::string&) {});
             ASSERT_EQ(lchown(c.folder.c_str(), 65534, 65534), 0);
           },
       .ending = Ending::Stop,
       .settings = Settings::Unchanged,
       .stderrLine = "is not used: it is a link of another user",
       .after = LinkUntouched},
      {.name = "FolderIsALinkToAFolderOfAnotherUser",
       .before =
           [](Ctx& c) {
             LinkedFolder(c, [](const std::string& to) {
               ASSERT_EQ(chown(to.c_str(), 65534, 65534), 0);
             });
           },
       .ending = Ending::Stop,
       .settings = Settings::Unchanged,
       .stderrLine = "is not used: it is a link to a folder of another user",
       .after = LinkUntouched},
      {.name = "FolderIsALinkToAFolderOthersMayWrite",
       .before =
           [](Ctx& c) {
             LinkedFolder(c, [](const std::string& to) { fs::permissions(to, fs::perms::all); });
           },
       .ending = Ending::Stop,
       .settings = Settings::Unchanged,
       .stderrLine = "is not used: it is a link to a folder other users can write into",
       .after = LinkUntouched},
      // Its owner took the write permission away: neither the run's Width
      // nor anything else replaces it.
      {.name = "SettingsFileReadOnly",
       .before =
           [](Ctx& c) {
             nvtest::WriteFile(c.File("Nivorelle.ini"), kIni);
             fs::permissions(c.File("Nivorelle.ini"), fs::perms(0444));
           },
       .settings = Settings::Unchanged,
       .stderrLine = "read-only (no write permission for its owner): not written",
       .after =
           [](const Ctx& c) {
             EXPECT_EQ(fs::status(c.File("Nivorelle.ini")).permissions() & fs::perms::all,
                       fs::perms(0444));
           }},
      {.name = "FolderReadableByAll",
       .before =
           [](Ctx& c) {
             ASSERT_EQ(chmod(c.folder.c_str(), 0755), 0);
             nvtest::WriteFile(c.File("Nivorelle.ini"), kIni);
             fs::permissions(c.File("Nivorelle.ini"), fs::perms(0644));
           },
       .after =
           [](const Ctx& c) {
             struct stat st {};
             ASSERT_EQ(stat(c.folder.c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0700u) << "made private";
           }},
      {.name = "SettingsFileIsALinkOutOfTheFolder",
       .before =
           [](Ctx& c) {
             nvtest::WriteFile(nvtest::TmpDir() + "/elsewhere.ini", kIni);
             fs::permissions(nvtest::TmpDir() + "/elsewhere.ini", fs::perms(0640));
             fs::create_symlink(nvtest::TmpDir() + "/elsewhere.ini", c.File("Nivorelle.ini"));
           },
       .after =
           [](const Ctx& c) {
             EXPECT_EQ(nvtest::ReadFile(nvtest::TmpDir() + "/elsewhere.ini"), kIni);
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.File("Nivorelle.ini"))));
             EXPECT_EQ(fs::status(c.File("Nivorelle.ini")).permissions() & fs::perms::all,
                       fs::perms(0644))
                 << "the link's target lends no mode";
           }},
      {.name = "NoHomeInTheEnvironment",
       // Set up by the fixture: the password database's home is this world's.
       .after =
           [](const Ctx& c) {
             EXPECT_EQ(c.folder, PasswdHome() + "/.config/t_vosk_temp");
             const std::string seen = nvtest::TmpDir() + "/pwhome/.config/t_vosk_temp/Tavorine1.alo";
             EXPECT_TRUE(fs::is_regular_file(seen)) << "not where the password database says";
           }},
      {.name = "PreviewOfTheRootWindow",
       .before =
           [](Ctx& c) {
             const std::string out = nvtest::TmpDir() + "/root.txt";
             nvtest::Sh("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p' >'" +
                        out + "'");
             c.args = {"/p", std::to_string(std::stoul(nvtest::ReadFile(out), nullptr, 16))};
           },
       .ending = Ending::ByItself,
       .settings = Settings::Unchanged},
      // Not the run's own end: said, and status 1.
      {.name = "RendererKilled",
       .ending = Ending::RendererKill,
       .stderrLine = "the renderer Nivorelle.dll died on signal SIGKILL",
       .status = 1},
      {.name = "RendererCrashes",
       .ending = Ending::RendererSegv,
       .stderrLine = "the renderer Nivorelle.dll died on signal SIGSEGV (Segmentation fault)",
       .status = 1},
      // The run's own writes must not glue Width onto a last line ended by CR alone.
      {.name = "SettingsLastLineEndsInALoneCr",
       .before = [](Ctx& c) { c.extraIni = "BGM\xcc\xa7\xb2\xd9=/m/tone.mp3\r"; },
       .after =
           [](const Ctx& c) {
             EXPECT_NE(nvtest::ReadFile(c.File("Nivorelle.ini")).find("=/m/tone.mp3\r\nWidth= "),
                       std::string::npos);
           }},
      {.name = "SettingsFileTooLarge",
       .before =
           [](Ctx& c) {
             nvtest::WriteFile(c.File("Nivorelle.ini"), kIni + std::string(size_t{2} << 20, '\n'));
           },
       .settings = Settings::Unchanged,
       .stderrLine = "not read, not written"},
      // The run's Width would take the file past the cap: not written, and
      // the file stays one both programs read.
      {.name = "SettingsFileAByteShortOfTheCap",
       .before =
           [](Ctx& c) {
             nvtest::WriteFile(c.File("Nivorelle.ini"), IniOfSize((size_t{1} << 20) - 1));
           },
       .settings = Settings::Unchanged,
       .stderrLine = "would grow past 1048576 bytes: not written"},
      {.name = "SettingsFileAtTheCap",
       .before =
           [](Ctx& c) { nvtest::WriteFile(c.File("Nivorelle.ini"), IniOfSize(size_t{1} << 20)); },
       .settings = Settings::Unchanged,
       .stderrLine = "would grow past 1048576 bytes: not written"},
      // As editors save UTF-8: the run's keys join the section behind the mark.
      {.name = "SettingsFileStartsWithAUtf8Mark",
       .before =
           [](Ctx& c) {
             nvtest::WriteFile(c.File("Nivorelle.ini"), std::string("\xEF\xBB\xBF") + kIni);
           },
       .stderrLine = "not in Shift_JIS",
       .after =
           [](const Ctx& c) {
             const std::string now = nvtest::ReadFile(c.File("Nivorelle.ini"));
             EXPECT_EQ(now.find("[Section]"), now.rfind("[Section]")) << "one section:\n" << now;
             EXPECT_NE(now.find("Num= 300\r\nWidth= "), std::string::npos) << now;
           }},
      {.name = "AnotherProgramHasAWindowOfTheRenderersTitle",
       .before =
           [](Ctx& c) {
             c.stranger = nvtest::Spawn({"xmessage", "-title", nv::kRendererWindowTitle, "stranger"});
             ASSERT_NE(nvtest::WaitForWindow(nv::kRendererWindowTitle, 10000), 0u);
           },
       .ending = Ending::RendererKill,
       .status = 1},
      {.name = "XServerKilled", .ending = Ending::XServerKilled},
      {.name = "FolderFull",
       .before =
           [](Ctx& c) {
             ASSERT_TRUE(MountTmpfs(c.folder, "size=64k,mode=0700"));
             nvtest::WriteFile(c.File("Nivorelle.ini"), kIni);
             std::string fill(4096, 'f');
             FILE* f = std::fopen(c.File("filler").c_str(), "wb");
             while (f && std::fwrite(fill.data(), 1, fill.size(), f) == fill.size() &&
                    std::fflush(f) == 0) {
             }
             if (f) std::fclose(f);
             c.planted.insert("filler");
           },
       .settings = Settings::Unchanged},
      {.name = "FolderReadOnly",
       .before =
           [](Ctx& c) {
             nvtest::WriteFile(c.File("Nivorelle.ini"), kIni);
             nvtest::WriteFile(c.File("Tavorine1.alo"), CorruptBmp());
             nvtest::WriteFile(c.File("Tavorine2.alo"), "BM");
             ASSERT_EQ(mount(c.folder.c_str(), c.folder.c_str(), nullptr, MS_BIND, nullptr), 0);
             ASSERT_EQ(mount(nullptr, c.folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                             nullptr),
                       0);
           },
       .settings = Settings::Unchanged,
       .after = [](const Ctx& c) { EXPECT_EQ(nvtest::ReadFile(c.File("Tavorine2.alo")), "BM"); }},
      {.name = "NoSoundServer",
       .before =
           [](Ctx& c) {
             Setting(c, "BGM\x8b\xe6\x95\xaa", " 2");
             Setting(c, "BGM\xcc\xa7\xb2\xd9", musictest::MakeWav("loop.wav", {{440, 0.5}}));
             c.env = {"PULSE_SERVER=unix:" + nvtest::TmpDir() + "/no-such-server"};
           }},
      {.name = "NoCd",
       .before =
           [](Ctx& c) {
             Setting(c, "BGM\x8b\xe6\x95\xaa", " 1");
             Setting(c, "CDDevice", nvtest::TmpDir() + "/missing.cue");
           }},
  };
  return rows;
}

class FaultMatrix : public ::testing::TestWithParam<Row> {};

}  // namespace

TEST_P(FaultMatrix, EndsAsDefinedAndTouchesNothingElse) {
  const Row& row = GetParam();
  // Mounts made here stay with this test process and its children.
  ASSERT_EQ(unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  alarm(80);

  Ctx c;
  if (std::string(row.name) == "NoHomeInTheEnvironment") {
    const std::string home = PasswdHome();
    ASSERT_FALSE(home.empty());
    ASSERT_NE(nvtest::TmpDir().rfind(home + "/", 0), 0u) << "the world lies in the home itself";
    fs::create_directories(nvtest::TmpDir() + "/pwhome");
    ASSERT_EQ(mount((nvtest::TmpDir() + "/pwhome").c_str(), home.c_str(), nullptr, MS_BIND, nullptr),
              0);
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
  }
  c.folder = nv::HandoverFolder();
  fs::create_directories(c.folder);
  fs::permissions(c.folder, fs::perms::owner_all);
  c.outside = nvtest::TmpDir() + "/outside.txt";
  nvtest::WriteFile(c.outside, "outside the folder");
  const auto outsideTime = fs::last_write_time(c.outside);
  if (row.before) row.before(c);
  if (!fs::exists(fs::symlink_status(c.File("Nivorelle.ini"))))
    nvtest::WriteFile(c.File("Nivorelle.ini"), kIni + c.extraIni);
  const bool iniFifo = IsFifo(c.File("Nivorelle.ini"));
  const std::string iniBefore = iniFifo ? "" : nvtest::ReadFile(c.File("Nivorelle.ini"));

  std::vector<std::string> argv = {Bin("Nivorelle.scr")};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const std::string log = nvtest::TmpDir() + "/launcher.log";
  // The world names an unusable bus so that nothing autolaunches one: the
  // launcher gets no bus named at all, as the user's session has none.
  std::vector<std::string> env = c.env;
  env.push_back("DBUS_SESSION_BUS_ADDRESS");
  const char* home = std::getenv("HOME");
  const std::string launcherHome = home ? home : PasswdHome();
  const bustest::BusTraces busBefore = bustest::Traces(launcherHome);
  nvtest::Proc launcher = nvtest::Spawn(argv, env, log);
  if (row.during) row.during(c);

  switch (row.ending) {
    case Ending::ByItself: break;
    case Ending::Key:
    case Ending::Stop:
    case Ending::RendererKill:
    case Ending::RendererSegv:
    case Ending::XServerKilled: {
      const unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 20000);
      ASSERT_NE(w, 0u) << "the renderer did not come up";
      for (int t = 0; t < 20000 && Renderers().empty(); t += 50) nvtest::SleepMs(50);
      nvtest::SleepMs(300);
      if (row.ending == Ending::Key) {
        nvtest::Sh("xdotool key --window " + std::to_string(w) + " x >/dev/null 2>&1");
      } else if (row.ending == Ending::Stop) {
        const nvtest::Outcome stop = nvtest::Run(Bin("Nivorelle.scr") + " --stop");
        EXPECT_EQ(stop.status, 0) << stop.err;
        EXPECT_EQ(stop.err, "");
      } else if (row.ending == Ending::XServerKilled) {
        const pid_t x = XServer();
        ASSERT_GT(x, 0);
        kill(x, SIGKILL);
      } else {
        const auto pids = Renderers();
        ASSERT_EQ(pids.size(), 1u);
        kill(pids[0], row.ending == Ending::RendererKill ? SIGKILL : SIGSEGV);
      }
    }
  }
  // Nothing hangs: the launcher ends within seconds, and our renderer with it.
  const int status = launcher.Wait(8000);
  EXPECT_NE(status, -1) << "the launcher still runs; its output:\n" << nvtest::ReadFile(log);
  if (row.ending != Ending::XServerKilled) {
    EXPECT_EQ(status, row.status) << nvtest::ReadFile(log);
  }
  EXPECT_TRUE(RenderersGone(5000));
  EXPECT_EQ(bustest::Traces(launcherHome), busBefore) << "a session bus was started";

  const std::string out = nvtest::ReadFile(log);
  if (row.stderrLine) {
    EXPECT_NE(out.find(row.stderrLine), std::string::npos) << out;
  }

  // The settings survive.
  switch (row.settings) {
    case Settings::StillFifo: EXPECT_TRUE(IsFifo(c.File("Nivorelle.ini"))); break;
    case Settings::Unchanged:
      EXPECT_EQ(nvtest::ReadFile(c.File("Nivorelle.ini")), iniBefore);
      break;
    case Settings::Updated: {
      const std::string now = nvtest::ReadFile(c.File("Nivorelle.ini"));
      EXPECT_EQ(now.rfind(iniBefore, 0), 0u) << "every old line stays, in place:\n" << now;
      EXPECT_NE(now.find("\r\nWidth= "), std::string::npos) << now;
      break;
    }
  }
  // Nothing outside the folder touched; nothing left in it but its files.
  EXPECT_EQ(nvtest::ReadFile(c.outside), "outside the folder");
  EXPECT_EQ(fs::last_write_time(c.outside), outsideTime);
  // The lock of the single-instance rule stays; a run's note for --stop goes.
  std::set<std::string> allowed = {"Nivorelle.ini", "Tavorine1.alo", "Tavorine2.alo",
                                   "instance.lock"};
  allowed.insert(c.planted.begin(), c.planted.end());
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(c.folder, ec))
    EXPECT_TRUE(allowed.count(e.path().filename())) << "left behind: " << e.path();
  // Nor a note for --stop in the runtime folder.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(runtime, nullptr) << "the world has a sound server, and so a runtime folder";
  for (const auto& e : fs::directory_iterator(std::string(runtime) + "/nivorelle", ec))
    EXPECT_NE(e.path().filename().string().rfind("run-", 0), 0u) << "left behind: " << e.path();
  if (row.after) row.after(c);
  alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });
