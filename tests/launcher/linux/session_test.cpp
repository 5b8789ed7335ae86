// The launcher's session decision, its instance lock and the runs' notes,
// against real sockets, real processes and the test's own hand-over folder.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "launcher/linux/instance_lock.h"
#include "launcher/linux/run_record.h"
#include "launcher/linux/runtime_folder.h"
#include "launcher/linux/session.h"
#include "platform/handover.h"
#include "tests/support/nvtest.h"

namespace {

using nv::launcher::Backend;

// A socket bound at path, listening or not.
class Socket {
 public:
  // The path has to fit in sun_path (108 bytes on Linux) with its ending zero. bind creates the
  // socket's file; without listen that file stands there but a connection to it is refused.
  Socket(const std::string& path, bool listening) : path_(path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // copy writes no ending zero: the zeroed addr supplies it, hence the one byte kept free.
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << path;
    if (listening) {
      EXPECT_EQ(listen(fd_, 8), 0);
    }
  }
  // Closing leaves the socket's file behind, and a later bind at the same path would fail on it,
  // so it is unlinked too.
  ~Socket() {
    close(fd_);
    unlink(path_.c_str());
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// An empty result means there is no path to try. An absolute display stands by itself; another
// name needs an absolute runtime folder and is joined to it with one slash, so "/run/user/1" and
// "/run/user/1/" give the same path.
TEST(WaylandSocketPath, AbsoluteOrInTheRuntimeFolder) {
  struct Case {
    const char *display, *runtime, *want;
  };
  for (const Case& c : {Case{nullptr, "/run/user/1", ""}, Case{"", "/run/user/1", ""},
                        Case{"wayland-1", "/run/user/1", "/run/user/1/wayland-1"},
                        Case{"wayland-1", "/run/user/1/", "/run/user/1/wayland-1"},
                        Case{"wayland-1", nullptr, ""}, Case{"wayland-1", "relative", ""},
                        Case{"/tmp/w", nullptr, "/tmp/w"}, Case{"/tmp/w", "/run/user/1", "/tmp/w"}})
    EXPECT_EQ(nv::launcher::WaylandSocketPath(c.display, c.runtime), c.want)
        << (c.display ? c.display : "(unset)") << " in " << (c.runtime ? c.runtime : "(unset)");
}

// With backend null or empty, the probe of the socket decides and a failed probe quietly means
// X11. A forced "wayland" that cannot be reached is an error instead, and so is an unknown value:
// names are case-sensitive, so "X11" is not "x11".
TEST(ChooseSession, WaylandOnlyWhereACompositorSocketTakesAConnection) {
  const std::string dir = nvtest::FreshFolder("runtime");
  Socket live(dir + "/wayland-live", true);
  Socket dead(dir + "/wayland-dead", false);  // bound, nobody listening: a crashed compositor's
  nvtest::WriteFile(dir + "/wayland-file", "not a socket");
  struct Case {
    const char* name;
    const char* backend;
    std::string display;
    Backend want;
    bool error;
  };
  for (const Case& c : {
           Case{"live", nullptr, "wayland-live", Backend::Wayland, false},
           Case{"live_absolute", "", dir + "/wayland-live", Backend::Wayland, false},
           Case{"dead", nullptr, "wayland-dead", Backend::X11, false},
           Case{"file", nullptr, "wayland-file", Backend::X11, false},
           Case{"missing", nullptr, "wayland-9", Backend::X11, false},
           Case{"unset", nullptr, "", Backend::X11, false},
           Case{"forced_x11_beside_a_compositor", "x11", "wayland-live", Backend::X11, false},
           Case{"forced_wayland", "wayland", "wayland-live", Backend::Wayland, false},
           Case{"forced_wayland_dead", "wayland", "wayland-dead", Backend::X11, true},
           Case{"forced_wayland_unset", "wayland", "", Backend::X11, true},
           Case{"unknown_value", "X11", "wayland-live", Backend::X11, true},
       }) {
    // An empty display in the table goes in as nullptr, so the two unset cases test an unset
    // variable and not an empty one.
    const auto choice = nv::launcher::ChooseSession(c.backend,
                                                    c.display.empty() ? nullptr : c.display.c_str(),
                                                    dir.c_str());
    // The backend is checked on errors as well: the choice still holds X11 then, so a caller has
    // to look at error and not at backend to notice a failure.
    EXPECT_EQ(choice.backend, c.want) << c.name;
    EXPECT_EQ(!choice.error.empty(), c.error) << c.name << ": " << choice.error;
    EXPECT_EQ(choice.error.find('\n'), std::string::npos) << c.name;
  }
}

// A plugin already asked for is kept if it suits the session: "wayland-egl" stays under Wayland,
// "offscreen" under X11. One of the other session's kind is replaced, as "xcb" is under Wayland;
// null and empty both give the default.
TEST(QtPlatformFor, TheSessionsPluginUnlessAnotherOfTheSameKindIsAsked) {
  struct Case {
    Backend backend;
    const char *current, *want;
  };
  for (const Case& c :
       {Case{Backend::Wayland, nullptr, "wayland"}, Case{Backend::Wayland, "", "wayland"},
        Case{Backend::Wayland, "xcb", "wayland"},
        Case{Backend::Wayland, "wayland-egl", "wayland-egl"}, Case{Backend::X11, nullptr, "xcb"},
        Case{Backend::X11, "wayland", "xcb"}, Case{Backend::X11, "wayland-egl", "xcb"},
        Case{Backend::X11, "offscreen", "offscreen"}})
    EXPECT_EQ(nv::launcher::QtPlatformFor(c.backend, c.current), c.want)
        << (c.current ? c.current : "(unset)");
}

// --- Runs' notes ----------------------------------------------------------

TEST(RunRecord, NamesAndTextsParseStrictly) {
  // Name and pid map one to one: 0 stands for any name that RunRecordName would not have written.
  // A leading zero is refused, as are temporary names and a number too large for a pid, so other
  // files in the folder are not taken for runs.
  EXPECT_EQ(nv::launcher::RunRecordName(1234), "run-1234.pid");
  for (const auto& [name, pid] :
       std::vector<std::pair<std::string, pid_t>>{{"run-1234.pid", 1234},
                                                  {"run-1.pid", 1},
                                                  {"run-.pid", 0},
                                                  {"run-01.pid", 0},
                                                  {"run-12a.pid", 0},
                                                  {"run-12.pid.tmp", 0},
                                                  {".run-12.pid.x1", 0},
                                                  {"run--1.pid", 0},
                                                  {"run-99999999999999999999.pid", 0},
                                                  {"instance.lock", 0}})
    EXPECT_EQ(nv::launcher::RunRecordPid(name), pid) << name;

  // A stamp is pid, start time in clock ticks and boot id, parted by single spaces and closed by a
  // newline. The newline is required, so a text cut short before it does not parse.
  nv::launcher::ProcessStamp s;
  ASSERT_TRUE(nv::launcher::ParseStamp("42 123456 0b1c-ab\n", &s));
  EXPECT_EQ(s.pid, 42);
  EXPECT_EQ(s.startTicks, 123456u);
  EXPECT_EQ(s.bootId, "0b1c-ab");
  EXPECT_EQ(nv::launcher::StampText(s), "42 123456 0b1c-ab\n");
  // Besides bad spacing and missing or extra fields, pids of 0 and below are refused: kill() would
  // take those for process groups.
  for (const char* bad : {"", "42 123456 b", "42 123456\n", "42  123456 b\n", "0 1 b\n", "x 1 b\n",
                          "42 1 b c\n", "42 1 b\t\n", "-1 1 b\n"})
    EXPECT_FALSE(nv::launcher::ParseStamp(bad, &s)) << bad;
}

// readlink adds no ending zero, so the string is built from the returned length; a failure gives
// an empty name. With no slash, rfind's npos plus 1 wraps to 0 and the whole text is kept.
std::string OwnProgramName() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  const std::string exe(buf, n > 0 ? size_t(n) : 0);
  return exe.substr(exe.rfind('/') + 1);
}

// Starts from a stamp that matches and changes one part at a time: the program's name, the start
// time, the boot id. Each change alone must make it another process.
TEST(RunRecord, AProcessIsItsPidStartTimeBootAndProgram) {
  nv::launcher::ProcessStamp self;
  ASSERT_TRUE(nv::launcher::ReadProcessStamp(getpid(), &self));
  EXPECT_EQ(self.bootId, nv::launcher::BootId());
  EXPECT_FALSE(self.bootId.empty());
  EXPECT_TRUE(nv::launcher::IsSameProcess(self, OwnProgramName()));
  EXPECT_FALSE(nv::launcher::IsSameProcess(self, "Nivorelle.scr"));
  nv::launcher::ProcessStamp other = self;
  other.startTicks += 1;  // the pid, used again by a later process
  EXPECT_FALSE(nv::launcher::IsSameProcess(other, OwnProgramName()));
  other = self;
  other.bootId = "another-boot";
  EXPECT_FALSE(nv::launcher::IsSameProcess(other, OwnProgramName()));

  // Ended and not yet reaped: gone already.
  const pid_t child = fork();
  // _exit keeps the child from running the exit handlers and flushing the buffers it copied from
  // the test.
  if (child == 0) _exit(0);
  nv::launcher::ProcessStamp zombie;
  // Until waitpid the ended child keeps its pid and its /proc entry as a zombie. The loop gives it
  // up to 5 s to get there; the read must fail already then, and again once it is reaped.
  for (int i = 0; i < 500 && nv::launcher::ReadProcessStamp(child, &zombie); ++i)
    nvtest::SleepMs(10);
  EXPECT_FALSE(nv::launcher::ReadProcessStamp(child, &zombie));
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(nv::launcher::ReadProcessStamp(child, &zombie));
}

// --- The instance lock, between processes ---------------------------------------

// Runs body in a child process that ends as a program does (exit handlers
// run with exitHandlers); its exit status.
int InChild(const std::function<int()>& body, bool exitHandlers = false) {
  // fork copies unwritten stdio buffers; without the flush, a child leaving through std::exit
  // would print the test's pending output a second time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int status = body();
    // std::exit runs the atexit handlers, which the tests of a run's note need since the note is
    // removed at exit. _exit skips them.
    if (exitHandlers) std::exit(status);
    _exit(status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL (9) gives 137,
  // which no expected value here equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A child that has done claim, and then waits to be killed; its pid.
pid_t Holding(nv::launcher::Mode mode, bool hosted, bool* claimed) {
  // The pipe makes the parent wait: the byte is written after ClaimStart has returned, so the
  // claim is decided before Holding returns.
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const char ok = nv::launcher::ClaimStart(mode, hosted) ? 1 : 0;
    [[maybe_unused]] ssize_t n = write(ready[1], &ok, 1);
    // The lock lives as long as this process, so it stays here until End kills it.
    pause();
    _exit(0);
  }
  // With its own write end closed, the parent reads end of file if the child dies before writing,
  // and fails the check instead of waiting for ever.
  close(ready[1]);
  char ok = 0;
  EXPECT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  *claimed = ok == 1;
  return pid;
}

// The wait matters as much as the kill: once it returns, the process has closed its files and its
// lock is free for the next claim.
void End(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

using nv::launcher::Mode;

// One pair of starts: the first is held alive while the second claims. thenGoesOn is what
// ClaimStart must return to the second.
struct LockCase {
  const char* name;
  Mode first;
  bool firstHosted;
  Mode then;
  bool thenHosted;
  bool thenGoesOn;
};

// GoogleTest finds this by its name and argument type and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class InstanceLock : public ::testing::TestWithParam<LockCase> {};

// Both claims of the second start are made in children of their own, so a lock they take goes with
// them and cannot reach the next case.
TEST_P(InstanceLock, WhileTheFirstLivesTheSecondGoesOnOrEnds) {
  const LockCase& c = GetParam();
  bool claimed = false;
  const pid_t first = Holding(c.first, c.firstHosted, &claimed);
  ASSERT_TRUE(claimed);
  EXPECT_EQ(InChild([&] { return nv::launcher::ClaimStart(c.then, c.thenHosted) ? 1 : 0; }),
            c.thenGoesOn ? 1 : 0);
  End(first);
  // The lock goes with its process.
  EXPECT_EQ(InChild([&] { return nv::launcher::ClaimStart(c.then, c.thenHosted) ? 1 : 0; }), 1);
}

// The rule as a table: an open dialog or a run that is not hosted keeps out the starts after it,
// even a preview or a hosted run. A hosted run, a preview or Mode::End as the first start keeps
// none of these out.
INSTANTIATE_TEST_SUITE_P(
    Rule, InstanceLock,
    ::testing::Values(
        LockCase{"dialog_then_run", Mode::Configure, false, Mode::RunHidePointer, false, false},
        LockCase{"dialog_then_dialog", Mode::Configure, false, Mode::Configure, false, false},
        LockCase{"dialog_then_preview", Mode::Configure, false, Mode::Preview, false, false},
        LockCase{"dialog_then_hosted", Mode::Configure, false, Mode::Run, true, false},
        LockCase{"dialog_then_other", Mode::Configure, false, Mode::End, false, false},
        LockCase{"run_then_dialog", Mode::Run, false, Mode::Configure, false, false},
        LockCase{"run_then_run", Mode::RunHidePointer, false, Mode::Run, false, false},
        LockCase{"run_then_hosted", Mode::Run, false, Mode::Run, true, false},
        LockCase{"hosted_then_hosted", Mode::Run, true, Mode::Run, true, true},
        LockCase{"hosted_then_dialog", Mode::Run, true, Mode::Configure, false, true},
        LockCase{"hosted_then_run", Mode::Run, true, Mode::RunHidePointer, false, true},
        LockCase{"preview_then_run", Mode::Preview, false, Mode::Run, false, true},
        LockCase{"other_then_dialog", Mode::End, false, Mode::Configure, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps build on each other: the folder must still be absent after the preview, and the lock
// file that the dialog's claim made is still there once its process has ended. What goes with the
// process is the lock, not the file.
TEST(InstanceLockFiles, APreviewCreatesNothingADialogOnlyTheLock) {
  EXPECT_EQ(InChild([] { return nv::launcher::ClaimStart(Mode::Preview, false) ? 1 : 0; }), 1);
  EXPECT_FALSE(nvtest::Exists(nv::HandoverFolder()));
  EXPECT_EQ(InChild([] { return nv::launcher::ClaimStart(Mode::Configure, false) ? 1 : 0; }), 1);
  EXPECT_TRUE(nvtest::Exists(nv::HandoverPath(nv::launcher::kInstanceLockName)));
  // A lock file that is not a file keeps no one out and is left as it is.
  ASSERT_EQ(unlink(nv::HandoverPath(nv::launcher::kInstanceLockName).c_str()), 0);
  // A FIFO stands in for something that is no regular file. InChild waits without a limit, so a
  // claim that blocked on opening it would hang the test here.
  ASSERT_EQ(mkfifo(nv::HandoverPath(nv::launcher::kInstanceLockName).c_str(), 0600), 0);
  EXPECT_EQ(InChild([] { return nv::launcher::ClaimStart(Mode::Configure, false) ? 1 : 0; }), 1);
}

// The stop stamp has the form of a process stamp, with the time of the stop as its start ticks.
// RecordRun compares it with the calling process's own start, so every check runs in a fresh
// child.
TEST(RunRecordFiles, ARunNotesItselfUntilItEndsAndAStopSinceItsStartEndsIt) {
  const std::string dir = nv::HandoverFolder();
  // A run notes itself and removes its note at exit.
  EXPECT_EQ(InChild(
                [&] {
                  // The codes tell failures apart: 2 when the run was told to end, 3 when its note
                  // is missing, malformed or names another pid, 1 when all is well.
                  if (!nv::launcher::RecordRun()) return 2;
                  const std::string note = nvtest::ReadFile(dir + "/" +
                                                            nv::launcher::RunRecordName(getpid()));
                  nv::launcher::ProcessStamp s;
                  return nv::launcher::ParseStamp(note, &s) && s.pid == getpid() ? 1 : 3;
                },
                true),
            1);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(nv::launcher::RunRecordPid(e.path().filename()), 0) << "left: " << e.path();

  // A stop a second before this test's process started: a run now goes on.
  nv::launcher::ProcessStamp self;
  ASSERT_TRUE(nv::launcher::ReadProcessStamp(getpid(), &self));
  nv::launcher::ProcessStamp earlier = self;
  // 100 ticks are a second at the usual 100 per second. The ticks are unsigned, so min stops at 0:
  // 40 ticks become 0 and do not wrap to a huge number.
  earlier.startTicks -= std::min<unsigned long long>(earlier.startTicks, 100);
  nvtest::WriteFile(dir + "/" + nv::launcher::kStopStampName, nv::launcher::StampText(earlier));
  EXPECT_EQ(InChild([] { return nv::launcher::RecordRun() ? 1 : 0; }, true), 1);
  // One since the run's process started (a run whose note the stop may
  // have missed), or in the very tick it started: it ends.
  for (unsigned long long after : {2ull, 0ull}) {
    EXPECT_EQ(InChild(
                  [&] {
                    // The stamp is made in the child because it must relate to that child's own
                    // start; the test process started earlier.
                    nv::launcher::ProcessStamp since;
                    if (!nv::launcher::ReadProcessStamp(getpid(), &since)) return 2;
                    since.startTicks += after;
                    // 50 ms are 5 ticks at 100 per second, more than the 2 added above. Without
                    // the wait the stamp could still lie in the future and be ignored, as the next
                    // case shows.
                    nvtest::SleepMs(50);  // the stamp's time has come
                    nvtest::WriteFile(dir + "/" + nv::launcher::kStopStampName,
                                      nv::launcher::StampText(since));
                    return nv::launcher::RecordRun() ? 1 : 0;
                  },
                  true),
              0)
        << after;
  }
  // One dated after now is no stop's: ignored.
  nv::launcher::ProcessStamp later = self;
  // At 100 ticks a second this is some 115 days ahead.
  later.startTicks += 1000000000ull;
  nvtest::WriteFile(dir + "/" + nv::launcher::kStopStampName, nv::launcher::StampText(later));
  EXPECT_EQ(InChild([] { return nv::launcher::RecordRun() ? 1 : 0; }, true), 1);
  // From another boot: nothing to compare.
  later.bootId = "another-boot";
  // Ticks count from boot, so two of them can be compared within one boot and no further.
  nvtest::WriteFile(dir + "/" + nv::launcher::kStopStampName, nv::launcher::StampText(later));
  EXPECT_EQ(InChild([] { return nv::launcher::RecordRun() ? 1 : 0; }, true), 1);
  // Covers the refused runs too: none of the children above may leave a note, whichever way
  // RecordRun answered.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(nv::launcher::RunRecordPid(e.path().filename()), 0) << "left: " << e.path();
}

}  // namespace

// --- Where runs note themselves and locks live ---------------------------

namespace runtime {

namespace fs = std::filesystem;

std::string SelfName() { return fs::read_symlink("/proc/self/exe").filename(); }

// A child noted as a run (RecordRun), then waiting to be ended; its pid,
// or -1 when RecordRun said to end.
pid_t NotedRun(std::string* err = nullptr) {
  // No byte count is agreed on: the parent reads until end of file, which comes when the child
  // closes its end after RecordRun. When NotedRun returns, the note can be checked without
  // waiting.
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // Captured inside the child, since the message is written there; the text then travels to the
    // parent through the pipe.
    if (err) testing::internal::CaptureStderr();
    const bool goes = nv::launcher::RecordRun();
    std::string said = err ? testing::internal::GetCapturedStderr() : "";
    // The cap keeps the text well within what a pipe holds, so the write cannot block.
    said.resize(std::min<size_t>(said.size(), 1000));
    [[maybe_unused]] ssize_t n = write(ready[1], said.data(), said.size());
    // This has to come before pause(): the parent's read loop would otherwise wait for as long as
    // the run lives.
    close(ready[1]);
    // A run told to end leaves by itself at once; its pid is returned to the caller all the same.
    if (goes) pause();
    _exit(0);
  }
  // The parent's copy of the write end must go as well, or its own open end would keep end of file
  // from coming.
  close(ready[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(ready[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(ready[0]);
  if (err) *err = said;
  return pid;
}

// Gives the signal that ended the child, 0 for an ordinary exit whatever its status, or -1 if it
// still lived after about 5 s. In each case the child is reaped, so none is left to a later test.
int Ended(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    nvtest::SleepMs(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Returns what StopRuns returned: 0 when no run is left, -1 when the runs could not be seen.
// GoogleTest allows one capture of stderr at a time, so it is opened and closed within this call.
int Stop(std::string* err) {
  testing::internal::CaptureStderr();
  const int left = nv::launcher::StopRuns(SelfName(), 3000, stderr);
  *err = testing::internal::GetCapturedStderr();
  return left;
}

// Gives each test a private XDG_RUNTIME_DIR of its own. It is set in the test's environment, so
// the forked children inherit it.
class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = nvtest::TmpDir() + "/run";
    fs::create_directories(run_);
    // Set outright to 0700, since the mode create_directories gives depends on the umask.
    fs::permissions(run_, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(run_);
    // With ec_ a settings folder that was never created is no error; the overload without it would
    // throw.
    fs::permissions(nv::HandoverFolder(), fs::perms::owner_all, fs::perm_options::replace, ec_);
    fs::remove_all(nv::HandoverFolder(), ec_);
  }
  // A settings folder no run may use: open to other users' writes.
  void RefuseSettingsFolder() {
    fs::create_directories(nv::HandoverFolder());
    // permissions() is not narrowed by the umask, so the folder really becomes 0777.
    fs::permissions(nv::HandoverFolder(), fs::perms::all);
  }
  std::string run_;
  std::error_code ec_;
};

// The settings folder refused: the runs are noted in the private place all
// the same, --stop sees and ends them, and the locks are there too.
TEST_F(RuntimeFolder, RunsAreStoppableWhateverTheSettingsFolder) {
  // Refused before the first run starts, so the notes, the stop stamp and the lock are all made
  // while the settings folder is unusable.
  RefuseSettingsFolder();
  const std::string place = run_ + "/nivorelle";
  EXPECT_EQ(nv::launcher::RuntimeFolderPath(), place);
  const pid_t a = NotedRun();
  const pid_t b = NotedRun();
  ASSERT_TRUE(nvtest::Exists(place + "/" + nv::launcher::RunRecordName(a)));
  ASSERT_TRUE(nvtest::Exists(place + "/" + nv::launcher::RunRecordName(b)));
  struct stat st {};
  ASSERT_EQ(stat(place.c_str(), &st), 0);
  // The mask takes in the setuid, setgid and sticky bits, so 0700 must be the whole mode.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  std::string err;
  // Both runs are children of this test and stay zombies until Ended reaps them below; the result
  // must be 0 even so.
  EXPECT_EQ(Stop(&err), 0);
  EXPECT_EQ(err, "");
  // The signal shows that the runs were ended by request and that SIGKILL was not needed.
  EXPECT_EQ(Ended(a), SIGTERM);
  EXPECT_EQ(Ended(b), SIGTERM);
  EXPECT_TRUE(nvtest::Exists(place + "/" + nv::launcher::kStopStampName));
  EXPECT_EQ(InChild([] { return nv::launcher::ClaimStart(nv::launcher::Mode::Configure, false); }),
            1);
  EXPECT_TRUE(nvtest::Exists(place + "/" + nv::launcher::kInstanceLockName));
  for (const auto& e : fs::directory_iterator(nv::HandoverFolder()))
    ADD_FAILURE() << "written into the refused folder: " << e.path();
}

// A start removes the notes of runs gone (killed outright), whatever their
// pid now names; a live run's note stays.
TEST_F(RuntimeFolder, EveryRunStartPrunesTheNotesOfRunsGone) {
  const std::string place = run_ + "/nivorelle";
  const pid_t live = NotedRun();
  const pid_t killed = NotedRun();
  // SIGKILL lets no exit handler run, which is how a note comes to outlive its run. Ended then
  // reaps the process, so the pid is really gone.
  kill(killed, SIGKILL);
  Ended(killed);
  ASSERT_TRUE(nvtest::Exists(place + "/" + nv::launcher::RunRecordName(killed)));
  // A note naming this very process with another start time: a pid reused.
  nv::launcher::ProcessStamp reused;
  ASSERT_TRUE(nv::launcher::ReadProcessStamp(getpid(), &reused));
  // One tick's difference is enough: the pid in the note is alive, yet the note must go, because
  // the pid alone does not make it the same process.
  reused.startTicks += 1;
  nvtest::WriteFile(place + "/" + nv::launcher::RunRecordName(getpid()),
                    nv::launcher::StampText(reused));
  // Run with exit handlers, so this start removes its own note and leaves the others as its
  // pruning left them.
  EXPECT_EQ(InChild([] { return nv::launcher::RecordRun() ? 1 : 0; }, true), 1);
  EXPECT_FALSE(nvtest::Exists(place + "/" + nv::launcher::RunRecordName(killed)));
  EXPECT_FALSE(nvtest::Exists(place + "/" + nv::launcher::RunRecordName(getpid())));
  EXPECT_TRUE(nvtest::Exists(place + "/" + nv::launcher::RunRecordName(live)));
  kill(live, SIGKILL);
  Ended(live);
}

// Without the private place: said in one line, the settings folder serves
// as before; when that is refused too, a run says it cannot be stopped and
// --stop that it sees no runs (status 1).
TEST_F(RuntimeFolder, WithoutItTheSettingsFolderServesAndWhenThatIsRefusedItIsSaid) {
  struct Case {
    const char* what;
    const char* runtime;  // nullptr: unset
    const char* note;
  };
  const uid_t nobody = 65534;
  fs::create_directories(nvtest::TmpDir() + "/theirs");
  // Giving a folder to another user takes root's rights; without them the test stops here.
  ASSERT_EQ(chown((nvtest::TmpDir() + "/theirs").c_str(), nobody, nobody), 0);
  // Declared before the table, which keeps a pointer into this string.
  const std::string theirs = nvtest::TmpDir() + "/theirs";
  const std::vector<Case> cases = {
      {"unset", nullptr, "XDG_RUNTIME_DIR is not set"},
      {"relative", "run", "XDG_RUNTIME_DIR is not an absolute path"},
      {"another user's", theirs.c_str(), "is not used: it belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.runtime) {
      setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    // Each round starts without a settings folder, so no note or stop stamp from the round before
    // can count.
    fs::remove_all(nv::HandoverFolder(), ec_);
    // The path depends on the variable's text alone: another user's folder still gives its path
    // here, while the note below goes to the settings folder. Unset or relative values give the
    // settings folder at once.
    EXPECT_EQ(nv::launcher::RuntimeFolderPath(), c.runtime && c.runtime[0] == '/'
                                                     ? std::string(c.runtime) + "/nivorelle"
                                                     : nv::HandoverFolder());
    const pid_t run = NotedRun();
    EXPECT_TRUE(nvtest::Exists(nv::HandoverFolder() + "/" + nv::launcher::RunRecordName(run)));
    std::string err;
    EXPECT_EQ(Stop(&err), 0);
    EXPECT_EQ(nvtest::Lines(err), 1) << err;
    EXPECT_NE(err.find(c.note), std::string::npos) << err;
    EXPECT_NE(err.find("runs and locks are kept in " + nv::HandoverFolder()), std::string::npos)
        << err;
    EXPECT_EQ(Ended(run), SIGTERM);

    // From here both places are refused. The earlier run was noted while the folder was still
    // good.
    RefuseSettingsFolder();
    std::string said;
    const pid_t unseen = NotedRun(&said);
    EXPECT_NE(said.find("--stop cannot end this run: "), std::string::npos) << said;
    EXPECT_NE(said.find("cannot be used (other users can write into it)"), std::string::npos)
        << said;
    // -1 is kept apart from 0, so that runs which cannot be seen are not reported as runs all
    // ended. StopCommand turns it into exit status 1.
    EXPECT_EQ(Stop(&err), -1);
    EXPECT_NE(err.find("cannot see the runs to stop"), std::string::npos) << err;
    EXPECT_EQ(nv::launcher::StopCommand({"--stop"}, stderr), 1);
    // --stop cannot reach this run, so the test has to end it itself.
    kill(unseen, SIGKILL);
    Ended(unseen);
    fs::permissions(nv::HandoverFolder(), fs::perms::owner_all);
  }
}

}  // namespace runtime
