/*
 * Lets a test act as the desktop around a launcher process: it owns windows, keeps their messages
 * moving while it waits, and reads or prepares the settings file. Waiting rests on one pump loop
 * that polls a condition, and waiting for a process is that loop with the process's state as the
 * condition. Callers pass UTF-8 throughout; it becomes UTF-16 for window calls and CP932 for the
 * settings file.
 */
#include "tests/launcher/win32/launcher_win_support.h"

#include "platform/codepage.h"
#include "platform/contract.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/settings_schema.h"
#include "platform/win32/win_text.h"

namespace nvwin {

const std::string& LauncherProgram() {
  static const std::string path = WinPath(NV_LAUNCHER);
  return path;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const ULONGLONG end = GetTickCount64() + ULONGLONG(timeoutMs);
  // The queue is emptied before done() is asked, and done() before the clock, so even a timeout of
  // 0 gives one full check.
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    // A plain wait would hang a child of ours in another process.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

long WaitPumping(Process& p, int timeoutMs) {
  // The pump's own result is dropped: Wait(0) tells an ended process from one still running.
  PumpUntil([&] { return !p.Running(); }, timeoutMs);
  return p.Wait(0);
}

HWND MakeWindow(const std::string& title, int width, int height) {
  static const wchar_t* kClass = L"NvTestWindow";
  // Registered once per process, since a second registration of the same class name would fail.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND w = CreateWindowExW(0, kClass, nv::Wide(title).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                           40, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (w) {
    // The frame is the window manager's business: what counts is the client.
    RECT c{};
    GetClientRect(w, &c);
    if (c.right != width || c.bottom != height)
      SetWindowPos(w, nullptr, 0, 0, (r.right - r.left) + width - c.right,
                   (r.bottom - r.top) + height - c.bottom, SWP_NOMOVE | SWP_NOZORDER);
  }
  return w;
}

HWND FindTitled(const std::string& title) { return FindWindowW(nullptr, nv::Wide(title).c_str()); }

bool KillProcess(DWORD id) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  if (!h) return false;
  // TerminateProcess returns before the process is gone, hence the wait and the SYNCHRONIZE right.
  const bool ok = TerminateProcess(h, 137) && WaitForSingleObject(h, 10000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ok;
}

std::string SettingsBytes() {
  return ReadBytes(std::string("C:\\t_vosk_temp\\") + nv::kSettingsFileName);
}

void SetSetting(const std::string& key, const std::string& value) {
  // The folder comes first, so a setting can be written before a launcher has run.
  nv::CreateHandoverFolder();
  nv::profile::WriteString(nv::settings::kSection, *nv::Utf8ToCp932(key), *nv::Utf8ToCp932(value),
                           nv::HandoverPath(nv::kSettingsFileName));
}

}  // namespace nvwin
