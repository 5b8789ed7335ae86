// Files that someone else could have swapped: FIFOs, devices and links are
// refused without blocking, writes replace links instead of following them,
// and the hand-over folder is used only while it is ours alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <string>

#include "launcher/core/settings.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/safe_open.h"
#include "renderer/bitmap.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace {

// A call that blocks would hang the test: the alarm ends it with a reason.
class NoHang : public ::testing::Test {
 protected:
  void SetUp() override { alarm(20); }
  void TearDown() override { alarm(0); }
};

std::string Dir() {
  const std::string d = nvtest::TmpDir() + "/files";
  fs::create_directories(d);
  return d;
}

void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }

void MakeSocket(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  close(s);  // the name stays, no one listens
}

std::string PasswdHome() {
  const passwd* pw = getpwuid(geteuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

// Entries of a folder, for "no temporary file left".
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct Kind {
  const char* what;
  std::function<std::string(const std::string& dir)> make;  // the path
  bool opens;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"regular file", [](const std::string& d) { nvtest::WriteFile(d + "/f", "x"); return d + "/f"; }, true},
      {"empty regular file", [](const std::string& d) { nvtest::WriteFile(d + "/e", ""); return d + "/e"; }, true},
      {"link to a regular file",
       [](const std::string& d) {
         nvtest::WriteFile(d + "/t", "x");
         fs::create_symlink(d + "/t", d + "/l");
         return d + "/l";
       },
       true},
      {"FIFO without a writer", [](const std::string& d) { MakeFifo(d + "/p"); return d + "/p"; }, false},
      {"link to a FIFO",
       [](const std::string& d) {
         MakeFifo(d + "/p2");
         fs::create_symlink(d + "/p2", d + "/lp");
         return d + "/lp";
       },
       false},
      {"socket", [](const std::string& d) { MakeSocket(d + "/s"); return d + "/s"; }, false},
      {"folder", [](const std::string& d) { fs::create_directory(d + "/sub"); return d + "/sub"; }, false},
      {"character device", [](const std::string&) { return std::string("/dev/null"); }, false},
      {"terminal", [](const std::string&) { return std::string("/dev/tty"); }, false},
      {"missing", [](const std::string& d) { return d + "/none"; }, false},
  };
  return kinds;
}

}  // namespace

TEST_F(NoHang, EveryReaderTakesRegularFilesOnlyAndNeverBlocks) {
  const std::string dir = Dir();
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.what);
    const std::string path = k.make(dir);
    const int fd = nv::OpenForReading(path);
    EXPECT_EQ(fd >= 0, k.opens);
    if (fd >= 0) {
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "handed on in blocking mode";
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
      close(fd);
    }
    EXPECT_EQ(nv::IsReadable(path), k.opens);
    // The readers of both programs, each on the same thing.
    EXPECT_EQ(nv::profile::ReadFile(path).has_value(), k.opens);
    EXPECT_EQ(nv::launcher::FileExists(path), k.opens);
    nv::renderer::InputFile in;
    EXPECT_EQ(in.Open(path.c_str(), "rb"), k.opens);
    nv::renderer::Bitmap bmp;
    EXPECT_FALSE(nv::renderer::ReadBmpFile(path.c_str(), &bmp));
  }
  EXPECT_EQ(nv::OpenForReading(dir + "/none"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(nv::OpenForReading(dir + "/p"), -1);
  EXPECT_EQ(errno, EINVAL) << "another kind of thing than a file";
}

TEST_F(NoHang, ACdDriveMayBeABlockDevice) {
  const std::string dev = Dir() + "/blk";
  // A loop device's node: a block device that opens without a disc in it.
  if (mknod(dev.c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0) GTEST_SKIP() << "no mknod here";
  const int fd = nv::OpenForReading(dev, nv::Openable::RegularFileOrBlockDevice);
  if (fd < 0 && errno != EINVAL) GTEST_SKIP() << "no loop device: " << std::strerror(errno);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_FALSE(nv::IsReadable(dev)) << "no block device where a file is wanted";
  EXPECT_FALSE(nv::IsReadable(Dir() + "/p9", nv::Openable::RegularFileOrBlockDevice));
}

TEST(WriteFileReplacing, ReplacesALinkAndLeavesItsTargetAlone) {
  const std::string dir = Dir() + "/w";
  fs::create_directories(dir);
  const std::string outside = nvtest::TmpDir() + "/outside.txt";
  nvtest::WriteFile(outside, "precious");
  fs::permissions(outside, fs::perms(0640));
  fs::create_symlink(outside, dir + "/Tavorine1.alo");
  ASSERT_TRUE(nv::WriteFileReplacing(dir, "Tavorine1.alo", "BMnew"));
  EXPECT_EQ(nvtest::ReadFile(outside), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/Tavorine1.alo")));
  EXPECT_EQ(nvtest::ReadFile(dir + "/Tavorine1.alo"), "BMnew");
  EXPECT_EQ((fs::status(dir + "/Tavorine1.alo").permissions() & fs::perms::all), fs::perms(0644))
      << "a link's target lends no mode";
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Tavorine1.alo"});

  // An existing file keeps its mode; the old one is replaced whole.
  fs::permissions(dir + "/Tavorine1.alo", fs::perms(0600));
  ASSERT_TRUE(nv::WriteFileReplacing(dir, "Tavorine1.alo", "x"));
  EXPECT_EQ(nvtest::ReadFile(dir + "/Tavorine1.alo"), "x");
  EXPECT_EQ((fs::status(dir + "/Tavorine1.alo").permissions() & fs::perms::all), fs::perms(0600));
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Tavorine1.alo"});
}

TEST(WriteFileReplacing, AFailureLeavesTheOldStateAndNoTemporary) {
  // Private mounts: a tiny file system that fills up, gone with the process.
  const bool mounts = unshare(CLONE_NEWNS) == 0 &&
                      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> prepare;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"the name is a folder", [](const std::string& d) {
         fs::create_directories(d + "/Nivorelle.ini/inner");
       }, "Nivorelle.ini"},
      {"the folder is full", [&](const std::string& d) {
         if (!mounts || mount("none", d.c_str(), "tmpfs", 0, "size=16k") != 0) return;
         nvtest::WriteFile(d + "/Nivorelle.ini", "[Section]\r\nNum= 300\r\n");
       }, "Nivorelle.ini"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Dir() + "/fail" + std::to_string(i++);
    fs::create_directories(dir);
    c.prepare(dir);
    const auto before = Entries(dir);
    const std::string old = fs::is_regular_file(dir + "/" + c.name) ? nvtest::ReadFile(dir + "/" + c.name) : "";
    EXPECT_FALSE(nv::WriteFileReplacing(dir, c.name, std::string(64 * 1024, 'x')));
    EXPECT_EQ(Entries(dir), before);
    if (!old.empty()) {
      EXPECT_EQ(nvtest::ReadFile(dir + "/" + c.name), old);
    }
    if (std::string(c.what) == "the folder is full") umount(dir.c_str());
  }
  EXPECT_FALSE(nv::WriteFileReplacing(Dir() + "/no such folder", "a", "x"));
  EXPECT_FALSE(nv::WriteFileReplacing(Dir(), "../escape", "x"));
  EXPECT_FALSE(nvtest::Exists(nvtest::TmpDir() + "/escape"));
}

TEST(HandoverFolder, BaseIsAnAbsolutePathOrThePasswdHome) {
  const std::string tmp = nvtest::TmpDir();
  const std::string pw = PasswdHome();
  ASSERT_FALSE(pw.empty());
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::string want;
  };
  const std::string abs = tmp + "/cfg";
  const std::string home = tmp + "/h";
  const std::vector<Case> cases = {
      {abs.c_str(), home.c_str(), abs + "/t_vosk_temp"},
      {"relative/cfg", home.c_str(), home + "/.config/t_vosk_temp"},
      {"", home.c_str(), home + "/.config/t_vosk_temp"},
      {nullptr, nullptr, pw + "/.config/t_vosk_temp"},
      {"", "", pw + "/.config/t_vosk_temp"},
      {nullptr, "h", pw + "/.config/t_vosk_temp"},
      {"cfg", "./h", pw + "/.config/t_vosk_temp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    if (c.xdg) setenv("XDG_CONFIG_HOME", c.xdg, 1); else unsetenv("XDG_CONFIG_HOME");
    if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
    EXPECT_EQ(nv::HandoverFolder(), c.want);
    EXPECT_EQ(nv::HandoverFolder().rfind("/tmp/.config", 0), std::string::npos);
  }
}

TEST(HandoverFolder, UsedOnlyWhileOursAndClosedToOthers) {
  const std::string base = nvtest::TmpDir() + "/trust";
  setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  const std::string folder = base + "/t_vosk_temp";
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"ours, 0700", 0700, geteuid(), true},
      {"ours, readable by all", 0755, geteuid(), true},
      {"group may write", 0770, geteuid(), false},
      {"anyone may write", 0707, geteuid(), false},
      {"sticky but open to all", 01777, geteuid(), false},
      {"another user's", 0700, 65534, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base);
    ASSERT_TRUE(nv::CreateHandoverFolder());
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "made private";
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    ASSERT_EQ(chown(folder.c_str(), c.owner, getegid()), 0);
    nvtest::WriteFile(folder + "/Nivorelle.ini", "[Section]\r\nNum=300\r\n");
    testing::internal::CaptureStderr();
    const bool created = nv::CreateHandoverFolder();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(created, c.usable);
    if (c.usable) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(nv::HandoverPath("Nivorelle.ini"), folder + "/Nivorelle.ini");
      EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, nv::HandoverPath("Nivorelle.ini")), 300);
    } else {
      EXPECT_NE(err.find(folder), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
      EXPECT_EQ(nv::HandoverPath("Nivorelle.ini"), "");
      EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, nv::HandoverPath("Nivorelle.ini")), 2000)
          << "nothing planted there is read";
      EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1", nv::HandoverPath("Nivorelle.ini")));
      EXPECT_EQ(nvtest::ReadFile(folder + "/Nivorelle.ini"), "[Section]\r\nNum=300\r\n");
    }
  }
  // An empty path writes nothing anywhere, not even beside the working folder.
  const auto here = Entries(fs::current_path());
  EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1", ""));
  EXPECT_EQ(Entries(fs::current_path()), here);
}

TEST_F(NoHang, AFifoSettingsFileReadsAsMissingAndIsNotReplaced) {
  const std::string ini = Dir() + "/Nivorelle.ini";
  MakeFifo(ini);
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, ini), 2000);
  EXPECT_EQ(nv::profile::GetString("Section", "BGM", "d", ini), "d");
  EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1024", ini));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(ini)));
}

TEST(ProfileWrite, ALinkedSettingsFileIsReplacedNotFollowed) {
  const std::string dir = Dir() + "/linked";
  fs::create_directories(dir);
  const std::string outside = nvtest::TmpDir() + "/elsewhere.ini";
  nvtest::WriteFile(outside, "[Section]\r\nNum= 300\r\n");
  fs::create_symlink(outside, dir + "/Nivorelle.ini");
  ASSERT_TRUE(nv::profile::WriteString("Section", "Width", " 1024", dir + "/Nivorelle.ini"));
  EXPECT_EQ(nvtest::ReadFile(outside), "[Section]\r\nNum= 300\r\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/Nivorelle.ini")));
  EXPECT_EQ(nvtest::ReadFile(dir + "/Nivorelle.ini"), "[Section]\r\nNum= 300\r\nWidth= 1024\r\n");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Nivorelle.ini"});
}
