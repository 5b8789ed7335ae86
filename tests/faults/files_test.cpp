// Files that someone else could have swapped: FIFOs, devices and links are
// refused without blocking, writes replace links instead of following them,
// and the hand-over folder is used only while it is ours alone, through the
// very handle that was checked.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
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
#include <utility>

#include "launcher/core/settings.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/safe_open.h"
#include "renderer/scene/bitmap.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/nvtest.h"

namespace fs = std::filesystem;

namespace {

// A call that blocks would hang the test: the alarm ends it with a reason.
class NoHang : public ::testing::Test {
 protected:
  // SIGALRM is not handled here, so its default action ends the whole test process, not just the
  // running test. The 20 seconds cover the complete test body, with all its rows together.
  void SetUp() override { alarm(20); }
  // Cancels the pending alarm; left armed, it would strike in the middle of whatever test the
  // process runs next.
  void TearDown() override { alarm(0); }
};

// Creates the folder on the first call and finds it there on later ones, so names put directly
// into it are shared by the calls. Tests that compare whole listings therefore work in a subfolder
// of their own.
std::string Dir() {
  const std::string d = nvtest::TmpDir() + "/files";
  fs::create_directories(d);
  return d;
}

// mkfifo fails when the name exists already, so a path can be used once. The ASSERT returns from
// this helper alone; the calling test records the failure and runs on.
void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }

// bind is what creates the name in the file system; a socket that was merely opened would have no
// path to test.
void MakeSocket(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // sun_path is a small fixed array. snprintf keeps the copy inside it and ends it with a zero, so
  // the path has to fit there whole for the socket to appear under the name the caller expects.
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  close(s);  // the name stays, no one listens
}

// Asks the password database for the effective user's home and ignores HOME, which the tests
// change. The result is empty when the user has no entry.
std::string PasswdHome() {
  const passwd* pw = getpwuid(geteuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

// Entries of a folder, for "no temporary file left".
std::vector<std::string> Entries(const std::string& dir) {
  // Hidden names are listed too, so a temporary file starting with a dot shows up. Sorting is
  // needed because directory_iterator promises no order, while the callers compare whole lists.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One sort of thing that can stand where a file is expected. make puts it into dir and returns its
// path; opens says whether every reader has to accept it.
struct Kind {
  const char* what;
  std::function<std::string(const std::string& dir)> make;  // the path
  bool opens;
};

// All rows build in the same folder, so each takes names of its own (p and p2 for the two FIFOs,
// for instance). Links are judged by what they lead to: one to a regular file opens, one to a FIFO
// does not.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"regular file",
       [](const std::string& d) {
         nvtest::WriteFile(d + "/f", "x");
         return d + "/f";
       },
       true},
      {"empty regular file",
       [](const std::string& d) {
         nvtest::WriteFile(d + "/e", "");
         return d + "/e";
       },
       true},
      {"link to a regular file",
       [](const std::string& d) {
         nvtest::WriteFile(d + "/t", "x");
         fs::create_symlink(d + "/t", d + "/l");
         return d + "/l";
       },
       true},
      {"FIFO without a writer",
       [](const std::string& d) {
         MakeFifo(d + "/p");
         return d + "/p";
       },
       false},
      {"link to a FIFO",
       [](const std::string& d) {
         MakeFifo(d + "/p2");
         fs::create_symlink(d + "/p2", d + "/lp");
         return d + "/lp";
       },
       false},
      {"socket",
       [](const std::string& d) {
         MakeSocket(d + "/s");
         return d + "/s";
       },
       false},
      {"folder",
       [](const std::string& d) {
         fs::create_directory(d + "/sub");
         return d + "/sub";
       },
       false},
      {"character device", [](const std::string&) { return std::string("/dev/null"); }, false},
      {"terminal", [](const std::string&) { return std::string("/dev/tty"); }, false},
      {"missing", [](const std::string& d) { return d + "/none"; }, false},
  };
  return kinds;
}

}  // namespace

// Puts each kind before every reading function, by path and through a held folder, and expects the
// same answer from all of them. A reader with an open of its own that waits on the FIFO would be
// ended by the fixture's alarm.
TEST_F(NoHang, EveryReaderTakesRegularFilesOnlyAndNeverBlocks) {
  const std::string dir = Dir();
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.what);
    const std::string path = k.make(dir);
    const int fd = nv::OpenForReading(path);
    EXPECT_EQ(fd >= 0, k.opens);
    if (fd >= 0) {
      // Without O_NONBLOCK, opening a FIFO for reading waits for a writer. If the opener uses the
      // flag to get past that, it has to take it off again before the caller gets the descriptor.
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "handed on in blocking mode";
      // Close-on-exec keeps the descriptor from passing into a program that the process starts
      // later.
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
      close(fd);
    }
    EXPECT_EQ(nv::IsReadable(path), k.opens);
    // The same through the folder, held open.
    std::string name;
    // Splits the path into its folder, which is opened, and its last part, which goes to name:
    // "/dev/null" gives the folder "/dev" and "null". The folder must open for every row, even the
    // missing file, since nothing is asked about the last part yet.
    const nv::Folder folder = nv::OpenFolderOf(path, &name);
    ASSERT_TRUE(folder.IsOpen());
    const int at = nv::OpenForReading(folder, name);
    EXPECT_EQ(at >= 0, k.opens);
    if (at >= 0) {
      EXPECT_EQ(fcntl(at, F_GETFL) & O_NONBLOCK, 0);
      EXPECT_NE(fcntl(at, F_GETFD) & FD_CLOEXEC, 0);
      close(at);
    }
    EXPECT_EQ(nv::profile::ReadFile(folder, name).has_value(), k.opens);
    nv::renderer::Bitmap held;
    // False for every row, including those that open: their content is "x" or nothing, which is no
    // picture.
    EXPECT_FALSE(nv::renderer::ReadBmpFile(folder, name, &held));
    // The readers of both programs, each on the same thing.
    EXPECT_EQ(nv::profile::ReadFile(path).has_value(), k.opens);
    EXPECT_EQ(nv::launcher::FileExists(path), k.opens);
    nv::renderer::InputFile in;
    EXPECT_EQ(in.Open(path.c_str(), "rb"), k.opens);
    nv::renderer::Bitmap bmp;
    EXPECT_FALSE(nv::renderer::ReadBmpFile(path.c_str(), &bmp));
  }
  // errno tells the two refusals apart: ENOENT for a name that is not there, EINVAL for a thing of
  // the wrong kind. The FIFO "p" is still in place from the loop above, so this must come after
  // it.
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
  // EINVAL is the opener's own refusal of a kind of file, so it does not skip the test but goes on
  // to fail the check below. Other errors mean that the machine offers no such device.
  if (fd < 0 && errno != EINVAL) GTEST_SKIP() << "no loop device: " << std::strerror(errno);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  EXPECT_FALSE(nv::IsReadable(dev)) << "no block device where a file is wanted";
  // Nothing is made under this name: allowing block devices must not make a missing one count as
  // readable.
  EXPECT_FALSE(nv::IsReadable(Dir() + "/p9", nv::Openable::RegularFileOrBlockDevice));
}

// Checks which paths give a folder handle and with what errno the others fail, then which names
// may be used inside an open folder.
TEST(Folder, OpensAFolderButNeverThroughALinkInItsPlace) {
  const std::string dir = Dir() + "/folders";
  fs::create_directories(dir + "/real");
  nvtest::WriteFile(dir + "/real/f", "x");
  fs::create_symlink(dir + "/real", dir + "/link");
  fs::create_symlink(dir + "/real/f", dir + "/filelink");
  fs::create_symlink(dir + "/real", dir + "/up");
  struct Case {
    std::string path;
    int error;  // 0: opens
  };
  // What counts is the last part of the path. "link" is itself a link and is refused though it
  // leads to a folder; in "up/." the last part is the folder behind the link, so the link before
  // it is followed.
  const std::vector<Case> cases = {
      {dir + "/real", 0},
      {dir + "/up/.", 0},  // a link higher up is the owner's choice
      {dir + "/link", ELOOP},
      {dir + "/filelink", ELOOP},
      {dir + "/real/f", ENOTDIR},
      {dir + "/none", ENOENT},
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared so that an error left by the row before cannot pass for this row's.
    errno = 0;
    const nv::Folder f = nv::Folder::Open(c.path);
    EXPECT_EQ(f.IsOpen(), c.error == 0);
    if (c.error) {
      EXPECT_EQ(errno, c.error);
    }
    if (f.IsOpen()) {
      EXPECT_NE(fcntl(f.Fd(), F_GETFD) & FD_CLOEXEC, 0);
      // The path is joined as it was given, not resolved: for "up/." the result ends in "up/./f".
      EXPECT_EQ(f.PathOf("f"), c.path + "/f");
      EXPECT_EQ(nv::profile::ReadFile(f, "f").value_or("?"), "x");
    }
  }
  // One name in the folder, nothing beyond it.
  const nv::Folder real = nv::Folder::Open(dir + "/real");
  // A name must be a single entry of the folder. "../real/f" leads back to a file that exists, so
  // EINVAL shows that the name itself is turned down, before any lookup could succeed or fail.
  for (const char* name : {"", ".", "..", "../real/f", "sub/f"}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(nv::OpenForReading(real, name), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(nv::WriteFileReplacing(real, name, "x"));
  }
  errno = 0;
  // A default-made Folder holds no open handle, and using it fails with EBADF instead of falling
  // back to the working folder.
  EXPECT_EQ(nv::OpenForReading(nv::Folder(), "f"), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(nv::WriteFileReplacing(nv::Folder(), "f", "x"));
  EXPECT_EQ(nvtest::ReadFile(dir + "/real/f"), "x");
}

// Every writer of the two programs: the pictures', and the settings file's
// through the profile (which once took the mode of a link's target).
struct Writer {
  // A way to put bytes into the file name in dir; write returns whether that worked. Tests loop
  // over the whole table, so a new writing function is covered by adding a row.
  const char* what;
  std::function<bool(const std::string& dir, const std::string& name, const std::string& bytes)> write;
};

// Two functions, each by path and through a handle. The handle rows open the folder anew for every
// call, so no state passes from one write to the next.
const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"WriteFileReplacing by path",
       [](const std::string& d, const std::string& n, const std::string& b) {
         return nv::WriteFileReplacing(d, n, b);
       }},
      {"WriteFileReplacing in a held folder",
       [](const std::string& d, const std::string& n, const std::string& b) {
         return nv::WriteFileReplacing(nv::Folder::Open(d), n, b);
       }},
      {"profile::ReplaceFile",
       [](const std::string& d, const std::string& n, const std::string& b) {
         return nv::profile::ReplaceFile(d + "/" + n, b);
       }},
      {"profile::ReplaceFile in a held folder",
       [](const std::string& d, const std::string& n, const std::string& b) {
         return nv::profile::ReplaceFile(nv::Folder::Open(d), n, b);
       }},
  };
  return writers;
}

TEST(WriteFileReplacing, EveryWriterReplacesALinkAndLeavesItsTargetAlone) {
  // Numbers the folders and the outside files alike, w0 with outside0, so that each writer starts
  // without traces of the one before. It is raised in its second use, after the folder's name is
  // built.
  int i = 0;
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.what);
    const std::string dir = Dir() + "/w" + std::to_string(i);
    fs::create_directories(dir);
    const std::string outside = nvtest::TmpDir() + "/outside" + std::to_string(i++) + ".txt";
    nvtest::WriteFile(outside, "precious");
    // Chosen to differ from the 0644 expected of a newly made file; with equal modes, one copied
    // from the link's target would go unnoticed.
    fs::permissions(outside, fs::perms(0640));
    fs::create_symlink(outside, dir + "/Tavorine1.alo");
    ASSERT_TRUE(w.write(dir, "Tavorine1.alo", "BMnew"));
    EXPECT_EQ(nvtest::ReadFile(outside), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/Tavorine1.alo")));
    EXPECT_EQ(nvtest::ReadFile(dir + "/Tavorine1.alo"), "BMnew");
    EXPECT_EQ((fs::status(dir + "/Tavorine1.alo").permissions() & fs::perms::all), fs::perms(0644))
        << "a link's target lends no mode";
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"Tavorine1.alo"});

    // An existing file keeps its mode; the old one is replaced whole.
    fs::permissions(dir + "/Tavorine1.alo", fs::perms(0600));
    // Shorter than the "BMnew" already there: writing over the old bytes without cutting the file
    // would leave "xMnew".
    ASSERT_TRUE(w.write(dir, "Tavorine1.alo", "x"));
    EXPECT_EQ(nvtest::ReadFile(dir + "/Tavorine1.alo"), "x");
    EXPECT_EQ((fs::status(dir + "/Tavorine1.alo").permissions() & fs::perms::all), fs::perms(0600));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"Tavorine1.alo"});
  }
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
  // Two ways to fail at different points. A file cannot take the place of a folder, so the last
  // step is refused; on the 16 KiB file system the 64 KiB of content do not fit, so the writing
  // itself is.
  const std::vector<Case> cases = {
      {"the name is a folder",
       [](const std::string& d) { fs::create_directories(d + "/Nivorelle.ini/inner"); },
       "Nivorelle.ini"},
      {"the folder is full",
       [&](const std::string& d) {
         if (!mounts || mount("none", d.c_str(), "tmpfs", 0, "size=16k") != 0) return;
         nvtest::WriteFile(d + "/Nivorelle.ini", "[Section]\r\nNum= 300\r\n");
       },
       "Nivorelle.ini"},
  };
  int i = 0;
  for (const Case& c : cases) {
    for (const Writer& w : Writers()) {
      SCOPED_TRACE(std::string(c.what) + ", " + w.what);
      const std::string dir = Dir() + "/fail" + std::to_string(i++);
      // A folder for each pair of case and writer, fail0 to fail7 in all, so leftovers of one pair
      // cannot hide in the listing of another.
      fs::create_directories(dir);
      c.prepare(dir);
      // Taken after prepare, because the listing has to contain what the case planted and, for the
      // full folder, show the mounted file system rather than the folder beneath it.
      const auto before = Entries(dir);
      const std::string old = fs::is_regular_file(dir + "/" + c.name)
                                  ? nvtest::ReadFile(dir + "/" + c.name)
                                  : "";
      EXPECT_FALSE(w.write(dir, c.name, std::string(64 * 1024, 'x')));
      EXPECT_EQ(Entries(dir), before);
      if (!old.empty()) {
        EXPECT_EQ(nvtest::ReadFile(dir + "/" + c.name), old);
      }
      // Comes after the checks, since the old settings file lives in the mounted file system and
      // goes with it.
      if (std::string(c.what) == "the folder is full") umount(dir.c_str());
    }
  }
  EXPECT_FALSE(nv::WriteFileReplacing(Dir() + "/no such folder", "a", "x"));
  // Dir() lies directly in the test's folder, so following "../escape" would create the file
  // looked for in the next check.
  EXPECT_FALSE(nv::WriteFileReplacing(Dir(), "../escape", "x"));
  EXPECT_FALSE(nvtest::Exists(nvtest::TmpDir() + "/escape"));
}

// The order tried is XDG_CONFIG_HOME, then HOME with "/.config", then the password database's home
// with "/.config". A relative or empty value counts as unset: "cfg" with "./h" falls through both
// to the last.
TEST(HandoverFolder, BaseIsAnAbsolutePathOrThePasswdHome) {
  const std::string tmp = nvtest::TmpDir();
  const std::string pw = PasswdHome();
  ASSERT_FALSE(pw.empty());
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::string want;
  };
  // Kept in variables that outlive the table, as its rows hold bare pointers into these strings.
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
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    if (c.home)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    // The environment changes with every row, so the function has to work out its answer on each
    // call; a remembered first result would fail the second row.
    EXPECT_EQ(nv::HandoverFolder(), c.want);
    EXPECT_EQ(nv::HandoverFolder().rfind("/tmp/.config", 0), std::string::npos);
  }
}

// Runs each row through the calls that create, open, read and write. A folder that is used gets
// its mode tightened; a refused one keeps its mode and content, and the reason is given.
TEST(HandoverFolder, UsedOnlyWhileOursAndClosedToOthers) {
  const std::string base = nvtest::TmpDir() + "/trust";
  setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  const std::string folder = base + "/t_vosk_temp";
  const std::string elsewhere = base + "/elsewhere";  // a folder of ours a link leads to
  enum class Put { Folder, LinkToOurFolder, LinkOfAnotherUser, File };
  struct Case {
    const char* what;
    Put put;
    mode_t mode;
    uid_t owner;
    // The text expected after "is not used: " on stderr, and alone in the string
    // OpenHandoverFolder fills.
    const char* why;  // nullptr: used
    mode_t after;     // the mode of what is there afterwards
  };
  const uid_t me = geteuid();
  // Ownership and write permission decide about refusal; read and enter permission for others is
  // merely taken away. So 0755 becomes 0700, and 02750 becomes 02700, losing the group's bits but
  // keeping setgid, while 0770 is refused and left as it is. The sticky bit does not excuse 01777.
  const std::vector<Case> cases = {
      {"ours, 0700", Put::Folder, 0700, me, nullptr, 0700},
      {"ours, readable by all", Put::Folder, 0755, me, nullptr, 0700},
      {"ours, others may enter", Put::Folder, 0711, me, nullptr, 0700},
      {"ours, setgid, the group may read", Put::Folder, 02750, me, nullptr, 02700},
      {"group may write", Put::Folder, 0770, me, "other users can write into it", 0770},
      {"anyone may write", Put::Folder, 0707, me, "other users can write into it", 0707},
      {"sticky but open to all", Put::Folder, 01777, me, "other users can write into it", 01777},
      {"another user's", Put::Folder, 0700, 65534, "it belongs to another user", 0700},
      {"another user's, readable by all", Put::Folder, 0755, 65534, "it belongs to another user",
       0755},
      // As dotfile managers make it: followed when the link is ours and what
      // it leads to passes the folder's own checks.
      {"our link to a folder of ours", Put::LinkToOurFolder, 0700, me, nullptr, 0700},
      {"our link to a folder of ours readable by all", Put::LinkToOurFolder, 0755, me, nullptr, 0700},
      {"our link to another user's folder", Put::LinkToOurFolder, 0700, 65534,
       "it is a link to a folder of another user", 0700},
      {"our link to a folder others may write", Put::LinkToOurFolder, 0770, me,
       "it is a link to a folder other users can write into", 0770},
      {"another user's link to a folder of ours", Put::LinkOfAnotherUser, 0700, me,
       "it is a link of another user", 0700},
      {"a file", Put::File, 0600, me, "it is not a folder", 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row begins with nothing, so the creation below also has to make the parent folder, and
    // no link or owner from the last row remains.
    fs::remove_all(base);
    ASSERT_TRUE(nv::CreateHandoverFolder());
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "made private";
    std::string what = folder;  // what the mode is checked on
    if (c.put == Put::LinkToOurFolder || c.put == Put::LinkOfAnotherUser) {
      fs::remove_all(elsewhere);
      fs::rename(folder, elsewhere);
      // Our link is relative and is resolved from the folder it lies in; the other user's is
      // absolute. Both lead to the same place.
      fs::create_symlink(c.put == Put::LinkToOurFolder ? "elsewhere" : elsewhere.c_str(), folder);
      if (c.put == Put::LinkOfAnotherUser) {
        // lchown changes the link itself. chown would follow it and give away the folder behind
        // it, which is a different row of the table.
        ASSERT_EQ(lchown(folder.c_str(), 65534, getegid()), 0);
      }
      what = elsewhere;
    } else if (c.put == Put::File) {
      fs::remove(folder);
      nvtest::WriteFile(folder, "a file");
    }
    ASSERT_EQ(chmod(what.c_str(), c.mode), 0);
    ASSERT_EQ(chown(what.c_str(), c.owner, getegid()), 0);
    const bool holdsFiles = c.put != Put::File;
    if (holdsFiles) {
      nvtest::WriteFile(folder + "/Nivorelle.ini", "[Section]\r\nNum=300\r\n");
      fs::permissions(folder + "/Nivorelle.ini", fs::perms(0644));
    }
    // The creating call states its reason on stderr, so the capture spans that call alone. An
    // accepted folder must leave it silent.
    testing::internal::CaptureStderr();
    const bool created = nv::CreateHandoverFolder();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(created, c.why == nullptr);
    // A filler that no outcome expects: on success the call has to empty the string, not just
    // leave it alone.
    std::string why = "?";
    EXPECT_EQ(nv::OpenHandoverFolder(&why).IsOpen(), c.why == nullptr);
    EXPECT_EQ(why, c.why ? c.why : "");
    if (!c.why) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(nv::HandoverPath("Nivorelle.ini"), folder + "/Nivorelle.ini");
      // The file says 300 and the default is 2000, so the number shows whether the file was read.
      // The refused branch uses the same pair the other way round.
      EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, nv::HandoverPath("Nivorelle.ini")), 300);
      ASSERT_TRUE(nv::profile::WriteString("Section", "Width", " 1",
                                           nv::HandoverPath("Nivorelle.ini")));
    } else {
      EXPECT_EQ(err, "Nivorelle: the folder " + folder + " is not used: " + c.why + "\n");
      EXPECT_EQ(nv::HandoverPath("Nivorelle.ini"), "");
      // Nothing there is read or written, by path or by the folder's handle.
      EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, folder + "/Nivorelle.ini"), 2000)
          << "nothing planted there is read";
      EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, nv::OpenHandoverFolder(),
                                    "Nivorelle.ini"),
                2000);
      // The caller builds the path itself here instead of asking HandoverPath, and is still
      // refused: the folder's check also applies to calls by path.
      EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1", folder + "/Nivorelle.ini"));
      std::string name;
      EXPECT_FALSE(nv::OpenFolderOf(folder + "/Tavorine1.alo", &name).IsOpen());
      if (holdsFiles) {
        EXPECT_EQ(nvtest::ReadFile(folder + "/Nivorelle.ini"), "[Section]\r\nNum=300\r\n");
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"Nivorelle.ini"});
      }
    }
    // Looks at the folder behind the link where there is one, so a row such as 0755 through our
    // link shows that the tightening reaches the target.
    ASSERT_EQ(stat(what.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    if (holdsFiles) {
      // The files keep their modes: a private folder keeps them to us.
      EXPECT_EQ((fs::status(folder + "/Nivorelle.ini").permissions() & fs::perms::all),
                fs::perms(0644));
    }
  }
  // An empty path writes nothing anywhere, not even beside the working folder.
  const auto here = Entries(fs::current_path());
  // This is what a caller passes on when HandoverPath has refused the folder, so it must fail
  // instead of being taken as a relative name.
  EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1", ""));
  EXPECT_EQ(Entries(fs::current_path()), here);
}

// Another user's private folder, seen by a user who is not root: it cannot
// even be opened, and still it is said for what it is.
TEST(HandoverFolder, AnotherUsersPrivateFolderIsSaidToAnOrdinaryUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string base = nvtest::TmpDir() + "/shared";
  fs::create_directories(base + "/t_vosk_temp");
  // Mode 0711 lets the other user pass through by name without listing. The child can thus reach
  // the folder itself and be stopped by its 0700, not by a parent.
  ASSERT_EQ(chmod(nvtest::TmpDir().c_str(), 0711), 0);
  ASSERT_EQ(chmod(base.c_str(), 0711), 0);
  ASSERT_EQ(chmod((base + "/t_vosk_temp").c_str(), 0700), 0);
  setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // Root cannot be taken back once given up with setuid, so a child process does it and the test
  // keeps its rights.
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], 2);
    // The group goes first: after setuid the process may no longer change it. Status 2 keeps a
    // failure here apart from a wrong answer below.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // Status 0 stands for the expected refusal. _exit leaves without running the test program's
    // exit handlers a second time in the child.
    _exit(nv::CreateHandoverFolder() ? 1 : 0);
  }
  // While the parent holds a writing end, read below would wait forever instead of reporting the
  // end. Reading until then before waitpid also keeps the child from blocking on a full pipe.
  close(out[1]);
  std::string err;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(err, "Nivorelle: the folder " + base +
                     "/t_vosk_temp is not used: it belongs to another user\n");
  unsetenv("XDG_CONFIG_HOME");
}

namespace {

// Armed by a test: runs once, right after the next opening of the
// hand-over folder has passed its checks.
std::function<void(const std::string& folder)> afterCheck;

}  // namespace

namespace nv {
// exchange empties the slot before act runs, so a later opening in the same call, or one made by
// act itself, does not swap again. With nothing armed it does nothing, which leaves the other
// tests undisturbed.
void AfterHandoverFolderOpened(const std::string& folder) {
  if (auto act = std::exchange(afterCheck, nullptr)) act(folder);
}
}  // namespace nv

// Between the check of the folder and its use someone with a say over its
// parent moves it aside and puts a link to a folder of theirs in its place.
// Whatever the programs do next stays in the folder that was checked, or
// fails; nothing is read from or written into theirs.
TEST(HandoverFolder, ASwapForALinkBetweenCheckAndUseLeadsNowhere) {
  const std::string base = nvtest::TmpDir() + "/swap";
  setenv("XDG_CONFIG_HOME", base.c_str(), 1);
  const std::string folder = base + "/t_vosk_temp";
  const std::string held = base + "/held";  // where the checked folder ends up
  const std::string theirs = base + "/theirs";
  const std::string ours = "[Section]\r\nNum= 300\r\n";
  const std::string planted = "[Section]\r\nNum= 9999\r\n";
  // The two pictures differ in size, so the width alone tells which was read: 2 for ours, 4 for
  // theirs.
  const std::string ourPicture = nvtest::SolidBmp(2, 2, 10, 20, 30);
  const std::string theirPicture = nvtest::SolidBmp(4, 4, 200, 0, 0);
  const std::string ini = folder + "/Nivorelle.ini";  // the path the callers are given

  struct Case {
    const char* what;
    std::function<void()> use;  // the folder is swapped inside it
    std::string heldIni;        // the settings in the checked folder afterwards
  };
  const std::string written = "[Section]\r\nNum= 1\r\n";
  // An open folder handle stays with the folder itself, not its name, so after the rename it leads
  // to "held". In the first row the swap happens while OpenHandoverFolder runs, and ReplaceFile
  // then writes into the moved folder.
  const std::vector<Case> cases = {
      {"settings written into the held folder",
       [&] {
         EXPECT_TRUE(nv::profile::ReplaceFile(nv::OpenHandoverFolder(), "Nivorelle.ini", written));
       },
       written},
      {"settings read from the held folder (the renderer)",
       [&] {
         const nv::Folder f = nv::OpenHandoverFolder();
         EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, f, "Nivorelle.ini"), 300);
         EXPECT_EQ(nv::profile::ReadFile(f, "Nivorelle.ini").value_or("?"), ours);
       },
       ours},
      {"picture written into the held folder",
       [&] {
         EXPECT_TRUE(nv::WriteFileReplacing(nv::OpenHandoverFolder(), "Tavorine2.alo", ourPicture));
       },
       ours},
      {"picture read from the held folder (the renderer)",
       [&] {
         nv::renderer::Bitmap bmp;
         ASSERT_TRUE(nv::renderer::ReadBmpFile(nv::OpenHandoverFolder(), "Tavorine1.alo", &bmp));
         EXPECT_EQ(bmp.width, 2);
       },
       ours},
      {"picture saved by its path (the run form)",
       [&] {
         std::string name;
         // A path into the hand-over folder goes through the same checked opening, so the swap
         // strikes here as well. The write then uses the handle and no longer the path.
         const nv::Folder f = nv::OpenFolderOf(folder + "/Tavorine2.alo", &name);
         EXPECT_TRUE(nv::WriteFileReplacing(f, name, ourPicture));
       },
       ours},
      {"a setting read by path",
       [&] { EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, ini), 300); }, ours},
      {"a setting read by the launcher",
       [&] { EXPECT_EQ(nv::launcher::ReadIniString("Section", "Num", ini), "300"); }, ours},
      // Read from the held folder; its replacement then finds the link and gives up.
      {"a setting written by path",
       [&] { EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1", ini)); }, ours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base);
    // Must run before the hook is armed, or this opening would use up the swap and the row's own
    // would meet an undisturbed folder.
    ASSERT_TRUE(nv::CreateHandoverFolder());
    nvtest::WriteFile(ini, ours);
    nvtest::WriteFile(folder + "/Tavorine1.alo", ourPicture);
    fs::create_directories(theirs);
    nvtest::WriteFile(theirs + "/Nivorelle.ini", planted);
    nvtest::WriteFile(theirs + "/Tavorine1.alo", theirPicture);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0777), 0);
    bool swapped = false;
    // The lambda refers to locals of this test, though the variable that holds it is global; it
    // must not stay armed beyond the row.
    afterCheck = [&](const std::string& f) {
      EXPECT_EQ(f, folder);
      fs::rename(folder, held);
      fs::create_symlink(theirs, folder);
      swapped = true;
    };
    c.use();
    // Already empty when the swap took place. If the use never opened the folder, this drops the
    // hook before swapped goes out of scope.
    afterCheck = nullptr;
    // Without this a row whose use never opens the folder would pass the checks on the other
    // folder with nothing tested.
    EXPECT_TRUE(swapped);
    EXPECT_EQ(nvtest::ReadFile(held + "/Nivorelle.ini"), c.heldIni);
    // A picture written through the link would appear here as a third name, Tavorine2.alo.
    EXPECT_EQ(Entries(theirs), (std::vector<std::string>{"Nivorelle.ini", "Tavorine1.alo"}));
    EXPECT_EQ(nvtest::ReadFile(theirs + "/Nivorelle.ini"), planted);
    EXPECT_EQ(nvtest::ReadFile(theirs + "/Tavorine1.alo"), theirPicture);
    // A replacement that gave up halfway must also have removed its hidden temporary file from the
    // folder it was working in.
    for (const std::string& name : Entries(held))
      EXPECT_NE(name[0], '.') << "left behind: " << name;
  }
}

// Reads give the caller's default, as for a missing file, but a write differs: it fails and leaves
// the FIFO, where a link would be replaced by a regular file.
TEST_F(NoHang, AFifoSettingsFileReadsAsMissingAndIsNotReplaced) {
  const std::string ini = Dir() + "/Nivorelle.ini";
  MakeFifo(ini);
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, ini), 2000);
  EXPECT_EQ(nv::profile::GetString("Section", "BGM", "d", ini), "d");
  EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1024", ini));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(ini)));
}

// Reading goes through the link and writing does not: Num= 300 comes from the file outside, and
// the new regular file holds it with Width added. The value " 1024" keeps its leading space,
// giving "Width= 1024".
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
