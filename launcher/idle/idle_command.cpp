#include "launcher/idle/idle_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "launcher/idle/child_run.h"
#include "launcher/idle/idle_watch.h"
#include "launcher/idle/inhibitors.h"
#include "launcher/linux/runtime_folder.h"
#include "launcher/linux/session.h"

namespace nv::idle {

namespace {

constexpr const char* kProgram = "Nivorelle.scr";

int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] auto n = write(stopPipe[1], &byte, 1);
  errno = saved;
}

bool CatchStopSignals() {
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  return true;
}

enum class Lock { Taken, Busy, Unusable };

// Held for the watcher's whole life; the runs it starts do not inherit it.
Lock TakeIdleLock(const std::string& name) {
  const Folder folder = launcher::OpenRuntimeFolder();
  if (!folder.IsOpen()) return Lock::Unusable;
  const int fd = openat(folder.Fd(), name.c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return Lock::Unusable;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Lock::Unusable;
  }
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return Lock::Taken;  // fd stays open: the lock goes with the process
  const bool busy = errno == EWOULDBLOCK;
  close(fd);
  return busy ? Lock::Busy : Lock::Unusable;
}

// The first source the session offers: a compositor's idle notice under
// Wayland, then GNOME's idle monitor on the session bus (either system),
// then the X server's idle time.
std::unique_ptr<IdleSource> OpenSource(launcher::Backend backend, std::string* tried) {
  struct Candidate {
    const char* name;
    std::unique_ptr<IdleSource> (*open)(std::string*);
    bool wayland, x11;
  };
  const Candidate candidates[] = {
      {"Wayland idle notifier", OpenWaylandIdle, true, false},
      {"org.gnome.Mutter.IdleMonitor", OpenGnomeIdle, true, true},
      {"MIT-SCREEN-SAVER", OpenX11Idle, false, true},
  };
  for (const Candidate& c : candidates) {
    if (backend == launcher::Backend::Wayland ? !c.wayland : !c.x11) continue;
    std::string why;
    if (auto source = c.open(&why)) return source;
    if (!tried->empty()) *tried += "; ";
    *tried += std::string(c.name) + (why.empty() ? "" : ": " + why);
  }
  return nullptr;
}

}  // namespace

std::string ProgramBeside(const char* name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  const std::string path(self, size_t(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1) + name;
}

void ExecIdleProgram(const std::vector<std::string>& args) {
  const std::string program = ProgramBeside(kIdleProgramName);
  if (program.empty()) return;
  std::vector<char*> argv{const_cast<char*>(kIdleProgramName)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
}

std::string IdleLockName(launcher::Backend backend, const char* waylandDisplay,
                         const char* runtimeDir, const char* xDisplay) {
  std::string key;
  if (backend == launcher::Backend::Wayland) {
    key = launcher::WaylandSocketPath(waylandDisplay, runtimeDir);
  } else if (xDisplay && *xDisplay) {
    // ":0" and ":0.1" are one server, one session.
    key = xDisplay;
    const size_t colon = key.rfind(':');
    const size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) key.resize(dot);
  }
  if (key.empty()) return kIdleLockName;
  std::string name = "idle-";
  static const char hex[] = "0123456789abcdef";
  for (unsigned char c : key) {
    if (std::isalnum(c) || c == '-' || c == '_') {
      name += char(c);
    } else {
      name += '%';
      name += hex[c >> 4];
      name += hex[c & 15];
    }
  }
  // A file name's limit; a longer key is told apart by its hash.
  if (name.size() > 200) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char tail[24];
    std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(h));
    name = name.substr(0, 180) + tail;
  }
  return name + ".lock";
}

std::optional<int64_t> ParseIdleSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Leading zeros read the same, however many.
    if (value > kMaxIdleSeconds) return std::nullopt;
  }
  if (value < 1 || value > kMaxIdleSeconds) return std::nullopt;
  return value;
}

int IdleCommand(const std::vector<std::string>& args, std::FILE* err) {
  // --idle SECONDS, or --idle=SECONDS as GNU tools take it.
  std::optional<int64_t> seconds;
  if (args.size() == 2 && args[0] == "--idle") {
    seconds = ParseIdleSeconds(args[1]);
  } else if (args.size() == 1 && args[0].rfind("--idle=", 0) == 0) {
    seconds = ParseIdleSeconds(args[0].substr(7));
  }
  if (!seconds) {
    std::fprintf(err, "%s: --idle takes the seconds without input before a run, 1 to %lld\n",
                 kProgram, static_cast<long long>(kMaxIdleSeconds));
    return 1;
  }
  const launcher::SessionChoice session =
      launcher::ChooseSession(BackendVariable(),
                              std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
  if (!session.error.empty()) {
    std::fprintf(err, "%s: %s\n", kProgram, session.error.c_str());
    return 1;
  }
  const std::string lockName = IdleLockName(session.backend, std::getenv("WAYLAND_DISPLAY"),
                                            std::getenv("XDG_RUNTIME_DIR"), std::getenv("DISPLAY"));
  switch (TakeIdleLock(lockName)) {
    case Lock::Taken: break;
    case Lock::Busy:
      std::fprintf(err, "%s: an idle watcher already runs for this session\n", kProgram);
      return 0;
    case Lock::Unusable:
      std::fprintf(err, "%s: cannot use %s for the idle watcher's lock\n", kProgram,
                   (launcher::RuntimeFolderPath() + "/" + lockName).c_str());
      return 1;
  }
  // Before the sources open: a signal meanwhile still ends the watcher.
  if (!CatchStopSignals()) {
    std::fprintf(err, "%s: %s\n", kProgram, std::strerror(errno));
    return 1;
  }
  std::string tried;
  std::unique_ptr<IdleSource> source = OpenSource(session.backend, &tried);
  if (!source) {
    std::fprintf(err, "%s: no idle time to watch in this session (tried %s)\n", kProgram,
                 tried.c_str());
    return 1;
  }
  source = WithInhibitors(std::move(source), session.backend == launcher::Backend::Wayland,
                          *seconds * 1000);
  std::fprintf(err, "%s: watching for %lld s without input through %s\n", kProgram,
               static_cast<long long>(*seconds), source->Name().c_str());
  if (const std::string note = source->StartNote(); !note.empty())
    std::fprintf(err, "%s: %s\n", kProgram, note.c_str());
  std::fflush(err);
  ChildRun run;
  WatchOptions options;
  options.idleMs = *seconds * 1000;
  options.log = err;
  Watch(*source, run, options, stopPipe[0]);
  return 0;
}

}  // namespace nv::idle
