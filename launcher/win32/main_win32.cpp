// Nivorelle.scr on Windows: the mode from the command line, then the same
// dispatch as everywhere.
#include <windows.h>

#include "launcher/core/command_line.h"
#include "launcher/core/dispatch.h"
#include "launcher/win32/frontend_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace nv::launcher;
  const std::string command = CommandText(win32::SplitCommandLine(GetCommandLineA()));
  win32::UseUserLanguage();
  win32::Win32Frontend frontend;
  return Dispatch(ModeFor(command), HostWindowNumber(command), frontend);
}
