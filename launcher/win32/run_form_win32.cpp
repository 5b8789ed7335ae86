// The run form Tavorine_S on Windows: a hidden window whose timers drive
// the run's steps, the renderer as a process of a job that dies with us.
#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "launcher/run/run_steps.h"
#include "launcher/core/settings.h"
#include "launcher/win32/resources.h"
#include "launcher/win32/frontend_win32.h"
#include "platform/codepage.h"
#include "platform/contract.h"
#include "platform/handover.h"
#include "platform/program_path.h"
#include "platform/safe_open.h"
#include "platform/win32/win_text.h"

namespace nv::launcher::win32 {

std::string BitmapFile(int resource) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
  HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
  const void* dib = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(self, found) : 0;
  if (!dib || size < sizeof(BITMAPINFOHEADER)) return {};
  BITMAPINFOHEADER info;
  std::memcpy(&info, dib, sizeof info);
  if (info.biBitCount < 16 && info.biClrUsed == 0 && info.biBitCount != 0) return {};
  // A bitmap resource is the file without its file header: put it back.
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfSize = DWORD(sizeof file + size);
  file.bfOffBits = DWORD(sizeof file + info.biSize + info.biClrUsed * sizeof(RGBQUAD));
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(static_cast<const char*>(dib), size);
  return bytes;
}

namespace {

constexpr const wchar_t* kFormClass = L"Tavorine_S";
constexpr const char* kFormCaption = "Bill_Main";

class Services : public RunServices {
 public:
  explicit Services(HWND form) : form_(form) {
    QueryPerformanceFrequency(&frequency_);
    // Whatever ends this process ends the renderer too.
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (job_) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
  }

  void SavePicture(int index, const std::string& path) override {
    const std::string bmp = BitmapFile(index == 0 ? NV_IDB_BILL_FRONT : NV_IDB_BILL_BACK);
    if (bmp.empty()) return;
    // Renamed over the old name: a link planted there is replaced, not followed.
    std::string name;
    const Folder folder = OpenFolderOf(FileSystemName(path), &name);
    if (folder.IsOpen()) WriteFileReplacing(folder, name, bmp);
  }

  // Wakes for the form's messages: a close posted meanwhile ends the wait
  // (one sent is handled inside the peek and ends the run there).
  bool Pause(int ms) override {
    const int64_t until = NowMs() + ms;
    for (int64_t left = ms; left > 0; left = until - NowMs()) {
      MSG msg;
      if (PeekMessageW(&msg, form_, WM_CLOSE, WM_CLOSE, PM_REMOVE)) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left), QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
    return true;
  }

  bool StartRenderer() override {
    const std::string program = FileSystemName(RendererPath());
    if (program.empty()) return false;
    std::string line = "\"" + program + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    // Suspended until it is in the job; a console program, without a console.
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
      return false;
    }
    if (job_) AssignProcessToJobObject(job_, pi.hProcess);
    AllowSetForegroundWindow(pi.dwProcessId);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    return true;
  }

  bool RendererAlive() override {
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }

  bool RendererWindowFound() override { return FindWindowA(nullptr, kRendererWindowTitle); }

  void EndRenderer(int graceMs) override {
    if (!RendererAlive()) return;
    if (HWND w = FindWindowA(nullptr, kRendererWindowTitle)) PostMessageW(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_, DWORD(graceMs)) == WAIT_TIMEOUT) KillRenderer();
  }

  // A renderer whose window title is gone has ended its run by a key and
  // waits, out of sight, for that key's release (2 s at most): it is let
  // go on its own.
  void KillRenderer() override {
    if (!RendererAlive()) return;
    if (!FindWindowA(nullptr, kRendererWindowTitle)) WaitForSingleObject(process_, 3000);
    if (!RendererAlive()) return;
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }

  int64_t NowMs() override {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return int64_t(now.QuadPart / (frequency_.QuadPart / 1000));
  }

  void StartTimer(Timer timer, int intervalMs) override {
    if (SetTimer(form_, UINT_PTR(timer), UINT(intervalMs), nullptr)) active_.insert(timer);
  }

  void StopTimer(Timer timer) override {
    KillTimer(form_, UINT_PTR(timer));
    active_.erase(timer);
  }

  bool TimerActive(Timer timer) override { return active_.count(timer) != 0; }

  // No hosted runs here, so no other instance plays for us.
  bool MusicAllowed() override { return true; }

  void ShowPointer() override { ShowCursor(TRUE); }

 private:
  HWND form_;
  HANDLE job_ = nullptr;
  HANDLE process_ = nullptr;
  LARGE_INTEGER frequency_{};
  std::set<Timer> active_;
};

RunSteps* steps = nullptr;

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_TIMER:
      if (!steps) break;
      if (wp == UINT_PTR(RunServices::Timer::Mp3)) steps->OnMusicRestartTimer();
      if (wp == UINT_PTR(RunServices::Timer::Cd)) steps->OnCdRepeatTimer();
      if (wp == UINT_PTR(RunServices::Timer::Liveness) && steps->OnLivenessTimer()) steps->Unload();
      return 0;
    // Unloaded for another reason (closed, the session ends): the renderer
    // first, then the end steps.
    case WM_CLOSE:
      if (steps) steps->Stop();
      break;
    case WM_ENDSESSION:
      if (wp && steps) steps->Stop();
      return 0;
  }
  return DefWindowProcW(window, message, wp, lp);
}

}  // namespace

int RunForm(bool hidePointer) {
  HINSTANCE self = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = FormProc;
  wc.hInstance = self;
  wc.lpszClassName = kFormClass;
  RegisterClassExW(&wc);
  // Never shown, not in the task bar.
  HWND form = CreateWindowExW(WS_EX_TOOLWINDOW, kFormClass, Wide(kFormCaption).c_str(), WS_POPUP, 0,
                              0, 0, 0, nullptr, nullptr, self, nullptr);
  static Services services(form);
  static RunSteps run(services, hidePointer);
  steps = &run;
  run.Create();
  run.Load();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  run.Stop();
}

}  // namespace nv::launcher::win32
