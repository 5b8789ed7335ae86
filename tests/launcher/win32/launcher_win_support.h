#pragma once
// The real Nivorelle.scr under Wine: started from the test, its windows
// found from here, host windows made here (and their messages pumped).
#include <windows.h>

#include <functional>
#include <string>

#include "tests/support/wine_support.h"

namespace nvwin {

// The launcher as built, with the renderer beside it.
const std::string& LauncherProgram();

// Dispatches this thread's messages until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

// Waits for p to end while pumping; its status, or -1.
long WaitPumping(Process& p, int timeoutMs);

// A top-level window of this test titled title (UTF-8), client area
// width x height; nullptr on failure.
HWND MakeWindow(const std::string& title, int width, int height);

// A top-level window with this UTF-8 title (FindWindowW).
HWND FindTitled(const std::string& title);

// Ends a process by its id at once (no ending steps of its own).
bool KillProcess(DWORD id);

// The settings file's bytes (empty when there is none).
std::string SettingsBytes();

// Writes key = value (UTF-8, stored as CP932) into the settings file.
void SetSetting(const std::string& key, const std::string& value);

}  // namespace nvwin
