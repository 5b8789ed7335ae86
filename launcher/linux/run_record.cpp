#include "launcher/linux/run_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "launcher/linux/runtime_folder.h"
#include "platform/contract.h"
#include "platform/handover.h"
#include "platform/safe_open.h"

namespace nv::launcher {

namespace {

constexpr const char* kRecordPrefix = "run-";
constexpr const char* kRecordSuffix = ".pid";

std::string ReadSmall(const Folder& folder, const std::string& name) {
  const int fd = OpenForReading(folder, name);
  if (fd < 0) return std::string();
  char buf[256];
  std::string text;
  ssize_t n;
  while (text.size() < sizeof buf && (n = read(fd, buf, sizeof buf)) > 0)
    text.append(buf, size_t(n));
  close(fd);
  return text;
}

void SleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool Digits(const std::string& s) {
  if (s.empty() || s.size() > 19) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// This run's note while there is one: its folder held open and its name,
// so that it can go from a signal handler too.
int recordFolder = -1;
char recordName[64] = {};

// Now, in the clock process start times are given in.
unsigned long long TicksNow() {
  timespec ts{};
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return ~0ull;
  const long hz = sysconf(_SC_CLK_TCK);
  return (unsigned long long)ts.tv_sec * (unsigned long long)(hz > 0 ? hz : 100) +
         (unsigned long long)ts.tv_nsec / (1000000000ull / (unsigned long long)(hz > 0 ? hz : 100));
}

// Whether the process stamp names still runs (pid, start time, boot).
bool StillRuns(const ProcessStamp& stamp) {
  ProcessStamp now;
  return ReadProcessStamp(stamp.pid, &now) && now.startTicks == stamp.startTicks &&
         now.bootId == stamp.bootId;
}

// The runs the notes in folder name, still running; the notes of runs gone
// (ended without removing them, or their pid someone else's now) removed,
// and with foreignToo those naming a process that is no run of ours.
std::vector<ProcessStamp> LiveRuns(const Folder& folder, const std::string& programName,
                                   bool foreignToo) {
  std::vector<ProcessStamp> runs;
  const int dirFd = openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = dirFd >= 0 ? fdopendir(dirFd) : nullptr;
  if (!dir && dirFd >= 0) close(dirFd);
  while (dir) {
    const dirent* entry = readdir(dir);
    if (!entry) break;
    const std::string name = entry->d_name;
    const pid_t pid = RunRecordPid(name);
    if (!pid) continue;
    ProcessStamp run;
    const bool parsed = ParseStamp(ReadSmall(folder, name), &run) && run.pid == pid;
    if (parsed && IsSameProcess(run, programName)) {
      if (pid != getpid()) runs.push_back(run);
    } else if (!parsed || foreignToo || !StillRuns(run)) {
      unlinkat(folder.Fd(), name.c_str(), 0);
    }
  }
  if (dir) closedir(dir);
  return runs;
}

}  // namespace

std::string RunRecordName(pid_t pid) { return kRecordPrefix + std::to_string(pid) + kRecordSuffix; }

pid_t RunRecordPid(const std::string& name) {
  const std::string prefix = kRecordPrefix, suffix = kRecordSuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (!Digits(digits) || digits[0] == '0') return 0;
  const unsigned long long pid = std::strtoull(digits.c_str(), nullptr, 10);
  return pid > 0 && pid <= 0x3fffffff ? pid_t(pid) : 0;
}

std::string StampText(const ProcessStamp& stamp) {
  return std::to_string(stamp.pid) + " " + std::to_string(stamp.startTicks) + " " + stamp.bootId +
         "\n";
}

bool ParseStamp(const std::string& text, ProcessStamp* stamp) {
  if (text.empty() || text.back() != '\n') return false;
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      fields.push_back(field);
      field.clear();
    } else if (c < '!' || c > '~') {
      return false;
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  if (fields.size() != 3 || !Digits(fields[0]) || !Digits(fields[1]) || fields[2].empty())
    return false;
  const unsigned long long pid = std::strtoull(fields[0].c_str(), nullptr, 10);
  if (pid == 0 || pid > 0x3fffffff) return false;
  stamp->pid = pid_t(pid);
  stamp->startTicks = std::strtoull(fields[1].c_str(), nullptr, 10);
  stamp->bootId = fields[2];
  return true;
}

std::string BootId() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  in >> id;
  return id;
}

bool ReadProcessStamp(pid_t pid, ProcessStamp* stamp) {
  if (pid <= 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The program's name, in parentheses, may hold blanks and parentheses.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  rest >> state;
  if (state.empty() || state == "Z" || state == "X" || state == "x") return false;
  std::string field;
  // Fields 4 to 21, then 22: the start time.
  for (int i = 4; i <= 21; ++i) rest >> field;
  unsigned long long ticks = 0;
  if (!(rest >> ticks)) return false;
  stamp->pid = pid;
  stamp->startTicks = ticks;
  stamp->bootId = BootId();
  return !stamp->bootId.empty();
}

bool IsSameProcess(const ProcessStamp& stamp, const std::string& programName) {
  ProcessStamp now;
  if (!ReadProcessStamp(stamp.pid, &now) || now.startTicks != stamp.startTicks ||
      now.bootId != stamp.bootId)
    return false;
  const std::string proc = "/proc/" + std::to_string(stamp.pid);
  struct stat st {};
  if (stat(proc.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
  char target[4096];
  const ssize_t n = readlink((proc + "/exe").c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  std::string exe(target, size_t(n));
  // A launcher replaced on disk by an upgrade while it runs.
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() &&
      exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.resize(exe.size() - deleted.size());
  return exe.substr(exe.rfind('/') + 1) == programName;
}

bool RecordRun() {
  ProcessStamp self;
  if (!ReadProcessStamp(getpid(), &self)) return true;
  std::string note;
  const Folder folder = OpenRuntimeFolder(&note);
  if (!folder.IsOpen()) {
    std::fprintf(stderr, "%s: --stop cannot end this run: %s\n", kLauncherFileName, note.c_str());
    return true;
  }
  // Runs that ended without taking their notes along (killed outright, or
  // their session gone) leave nothing behind for long.
  LiveRuns(folder, kLauncherFileName, false);
  const std::string name = RunRecordName(self.pid);
  // Known before it is written: an end signal meanwhile takes it along.
  if (recordFolder < 0 && name.size() < sizeof recordName) {
    name.copy(recordName, sizeof recordName - 1);
    const int held = fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 3);
    if (held >= 0) {
      recordFolder = held;
      std::atexit(RemoveRunRecord);
      WriteFileReplacing(folder, name, StampText(self), 0600);
    }
  }
  // Written before the stamp is read, and --stop writes its stamp before it
  // reads the notes: one of the two sees the other. A stop started in the
  // run's own clock tick ends it (input came as the run was starting); a
  // stamp dated after now is no stop's and is ignored.
  ProcessStamp stop;
  if (ParseStamp(ReadSmall(folder, kStopStampName), &stop) && stop.bootId == self.bootId &&
      stop.startTicks >= self.startTicks && stop.startTicks <= TicksNow()) {
    RemoveRunRecord();
    return false;
  }
  return true;
}

void RemoveRunRecord() {
  if (recordFolder < 0) return;
  unlinkat(recordFolder, recordName, 0);
  close(recordFolder);
  recordFolder = -1;
}

int StopRuns(const std::string& programName, int waitMs, std::FILE* err) {
  std::string note;
  const Folder folder = OpenRuntimeFolder(&note);
  if (!note.empty()) std::fprintf(err, "%s: %s\n", programName.c_str(), note.c_str());
  if (!folder.IsOpen()) {
    std::fprintf(err, "%s: cannot see the runs to stop\n", programName.c_str());
    return -1;
  }
  ProcessStamp self;
  if (ReadProcessStamp(getpid(), &self))
    WriteFileReplacing(folder, kStopStampName, StampText(self), 0600);

  std::vector<ProcessStamp> runs = LiveRuns(folder, programName, true);
  // A run started where the private place is not known (a host that clears
  // the environment) noted itself in the settings folder.
  std::string unused;
  if (const Folder handover = OpenHandoverFolder(&unused);
      handover.IsOpen() && folder.Path() != handover.Path()) {
    for (const ProcessStamp& run : LiveRuns(handover, programName, true)) {
      bool known = false;
      for (const ProcessStamp& r : runs) known = known || r.pid == run.pid;
      if (!known) runs.push_back(run);
    }
  }

  for (const ProcessStamp& run : runs) kill(run.pid, SIGTERM);
  // Gone once that process has ended (its pid may be someone else's by
  // then). Not by its program file: that link goes while it is still ending.
  const auto stillRuns = StillRuns;
  auto left = [&] {
    int n = 0;
    for (const ProcessStamp& run : runs) n += stillRuns(run);
    return n;
  };
  for (int waited = 0; left() > 0 && waited < waitMs; waited += 10) SleepMs(10);
  int stuck = 0;
  for (const ProcessStamp& run : runs) {
    if (!stillRuns(run)) continue;
    ++stuck;
    std::fprintf(err, "%s: the run of process %d did not end within %d ms\n", programName.c_str(),
                 int(run.pid), waitMs);
  }
  return stuck;
}

int StopCommand(const std::vector<std::string>& args, std::FILE* err) {
  if (args.size() > 1) {
    std::fprintf(err, "%s: --stop takes no arguments (\"%s\" given)\n", kLauncherFileName,
                 args[1].c_str());
    return 1;
  }
  return StopRuns(kLauncherFileName, 3000, err) != 0 ? 1 : 0;
}

}  // namespace nv::launcher
