#pragma once
// What --stop ends: every run notes its launcher's process in the user's
// private runtime folder (OpenRuntimeFolder: "run-PID.pid") while it
// lives, and --stop ends the processes those notes still name. A process
// is named by its pid, its start time (clock ticks since boot,
// /proc/PID/stat field 22) and the boot's id, so a pid used again later is
// never mistaken for the run.
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace nv::launcher {

// The note --stop leaves: a run whose process started before the stopping
// one ends at once even when its own note came too late to be read.
inline constexpr const char* kStopStampName = "stop.stamp";

struct ProcessStamp {
  pid_t pid = 0;
  unsigned long long startTicks = 0;
  std::string bootId;
};

// "run-PID.pid"; and the pid a name of that form carries (0 for any other).
std::string RunRecordName(pid_t pid);
pid_t RunRecordPid(const std::string& name);

// The text of a note, "PID TICKS BOOT-ID\n", and back. Parsing is strict:
// false for anything else.
std::string StampText(const ProcessStamp& stamp);
bool ParseStamp(const std::string& text, ProcessStamp* stamp);

// This boot's id (/proc/sys/kernel/random/boot_id); empty when unreadable.
std::string BootId();

// The stamp of a process running now; false when there is none by that
// pid, or it has ended and waits to be reaped.
bool ReadProcessStamp(pid_t pid, ProcessStamp* stamp);

// Whether the process stamp names is still that process, of this user, and
// runs a program file named programName (as a launcher's does).
bool IsSameProcess(const ProcessStamp& stamp, const std::string& programName);

// For a run, as soon as it knows it goes on: removes the notes of runs
// gone, notes this process (the note goes at normal exit and with
// RemoveRunRecord). False when a --stop came since this process started,
// or in its start's clock tick: the run must end at once. A run that
// cannot be noted says so on stderr and goes on.
bool RecordRun();
// The run's note removed, when there is one; safe to call again, and from
// a signal handler.
void RemoveRunRecord();

// --stop: SIGTERM to every run the notes name (programName: the launcher's
// file name), then waits up to waitMs for them to be gone. Notes of runs
// gone are removed. Returns how many runs were still there after waitMs
// (each said on err), or -1 when there is no folder to see the runs in
// (said on err).
int StopRuns(const std::string& programName, int waitMs, std::FILE* err);

// The launcher's --stop (args: its arguments, "--stop" first): StopRuns
// with 3 s to wait. Exit status 0 whether or not a run was going; 1 when
// a run did not end in time, when the runs cannot be seen, or for
// arguments after --stop (said on err).
int StopCommand(const std::vector<std::string>& args, std::FILE* err);

}  // namespace nv::launcher
