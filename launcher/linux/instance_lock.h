#pragma once
// The single-instance rule through a lock file in the runtime folder, for
// sessions where one client cannot see another's window titles (Wayland),
// and beside the title rule on X11: the settings dialog and a run of its
// own hold it for their whole life; every other start only looks at it.

#include "launcher/core/command_line.h"

namespace nv::launcher {

inline constexpr const char* kInstanceLockName = "instance.lock";

enum class InstanceUse {
  Hold,   // the dialog, a run of its own: taken and kept until the process ends
  Probe,  // a hosted run, a preview, any other start: looked at, not kept
};

// False when another process holds the lock (a dialog open, a run going):
// this start must end at once. A folder or lock file that cannot be used
// keeps no one out.
bool ClaimInstance(InstanceUse use);

// The rule for one start of mode (hosted: a hosted run): the dialog and a
// run of its own hold the lock, every other start looks at it, and a run
// notes itself for --stop (RecordRun). False: end at once. Hosted runs keep
// out of one another's way: several run at once, one per monitor.
bool ClaimStart(Mode mode, bool hosted);

}  // namespace nv::launcher
