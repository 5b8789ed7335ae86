#pragma once
// The launcher's start-up procedure: mode dispatch and everything before the
// run form takes over.

namespace nv::launcher {

// The program's entry; returns the process's exit status.
int LauncherMain(int argc, char** argv);

}  // namespace nv::launcher
