#include "renderer/win32/window_win32.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/contract.h"
#include "renderer/scene/monitors.h"
#include "renderer/scene/pacing.h"
#include "renderer/gl/renderer.h"
#include "renderer/gl/scene_views.h"
#include "renderer/win32/cursor_win32.h"

namespace nv::renderer {

namespace {

constexpr const char* kClassName = "NivorelleRenderer";

// What the window procedure works on: one run per process.
struct Run {
  Scene* scene = nullptr;
  HWND window = nullptr;
  HDC dc = nullptr;
  SceneViews views;
  bool glReady = false;  // sizes before the context exists come again after
  SwapPacing pacing;
  bool holding = false;  // the run is over; waiting for the key to come up
  WPARAM lastKey = 0;    // the last key pressed (its WM_CHAR follows)
  bool keyUp = false;    // that key released while holding
};
Run run;

// Every way out: the cursor shown again, then the scene's end.
[[noreturn]] void Quit(Scene& scene) {
  ShowWindowsCursor(true);
  QuitRenderer(scene);
}

// The longest a key that ended the run is waited for.
constexpr ULONGLONG kKeyHoldMs = 2000;

// A key ended the run: the picture goes at once (black), the title too,
// so the launcher ends the run now, but the window keeps the focus until
// that key is up again (2 s at most), or it would repeat into the window
// that gets the focus next.
[[noreturn]] void EndByKey() {
  run.holding = true;
  SetWindowTextA(run.window, "");
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SwapBuffers(run.dc);
  const ULONGLONG until = GetTickCount64() + kKeyHoldMs;
  while (GetTickCount64() < until && !run.keyUp && (GetAsyncKeyState(int(run.lastKey)) & 0x8000)) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) Quit(*run.scene);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
  Quit(*run.scene);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "Nivorelle.dll: %s (error %lu)\n", what, GetLastError());
  std::exit(1);
}

BOOL CALLBACK AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM found) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(handle, &info)) {
    const RECT& r = info.rcMonitor;
    reinterpret_cast<std::vector<Monitor>*>(found)->push_back(
        {Rect{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)},
         (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

// Every monitor of the desktop, in screen coordinates (y down, as on X).
std::vector<Monitor> QueryMonitors() {
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) {
    monitors.push_back({Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                        true});
  }
  return monitors;
}

// Refresh rate of the primary display's mode; 0 when the driver says
// "default" (0 or 1).
double PrimaryRefreshHz() {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  return mode.dmDisplayFrequency > 1 ? double(mode.dmDisplayFrequency) : 0;
}

// Where the window's client area lies on the screen.
Rect LocateWindow(int width, int height) {
  POINT origin{0, 0};
  ClientToScreen(run.window, &origin);
  return Rect{int(origin.x), int(origin.y), width, height};
}

void OnReshape(int width, int height) {
  if (run.glReady) run.views.Resize(run.scene->Options, width, height);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Any key that produces a character ends the run (Alt with a letter
    // too); Delete makes none but counts as one. Clicks, arrows, function
    // keys, Shift, Ctrl and Alt alone do not.
    case WM_CHAR:
    case WM_SYSCHAR:
      if (!run.holding) EndByKey();
      return 0;
    case WM_KEYDOWN:
      if (!run.holding) run.lastKey = wParam;
      if (wParam == VK_DELETE && !run.holding) EndByKey();
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (run.holding && wParam == run.lastKey) run.keyUp = true;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_SIZE: OnReshape(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_MOVE:
      if (run.glReady) run.views.Moved(run.scene->Options);
      return 0;
    // Alt or F10 alone would enter a menu loop that stops the frames, and
    // the system's own screen saver is not to start over this one.
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND: return 1;  // every frame covers it
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    // Closed from outside (Alt+F4, WM_CLOSE): the end of the main loop.
    case WM_CLOSE: Quit(*run.scene);
    case WM_SYSKEYDOWN:  // while holding, nothing of the keys reaches the menu
      if (run.holding) return 0;
      run.lastKey = wParam;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

HWND MakeWindow(const char* title, const Rect& area, DWORD style, DWORD exStyle) {
  return CreateWindowExA(exStyle, kClassName, title, style, area.x, area.y, area.width, area.height,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void RegisterWindowClass() {
  WNDCLASSA wc{};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(1));
  // Hidden while the cursor counter is below 0.
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) Fail("cannot register the window class");
}

PIXELFORMATDESCRIPTOR PlainFormat() {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 24;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// RGBA, double-buffered, with depth and 4x multisampling. Asking for the
// multisampled format needs WGL_ARB_pixel_format, which needs a context:
// a throw-away window and context ask for it. 0 when there is none.
int MultisampledFormat() {
  const HWND probe = MakeWindow("", Rect{0, 0, 16, 16}, WS_POPUP, 0);
  if (!probe) return 0;
  const HDC probeDc = GetDC(probe);
  const PIXELFORMATDESCRIPTOR pfd = PlainFormat();
  int format = 0;
  const int plain = ChoosePixelFormat(probeDc, &pfd);
  if (plain && SetPixelFormat(probeDc, plain, &pfd)) {
    if (const HGLRC context = wglCreateContext(probeDc)) {
      wglMakeCurrent(probeDc, context);
      const auto choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
          reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
      if (choose) {
        const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB,
                                  GL_TRUE,
                                  WGL_SUPPORT_OPENGL_ARB,
                                  GL_TRUE,
                                  WGL_DOUBLE_BUFFER_ARB,
                                  GL_TRUE,
                                  WGL_PIXEL_TYPE_ARB,
                                  WGL_TYPE_RGBA_ARB,
                                  WGL_COLOR_BITS_ARB,
                                  24,
                                  WGL_DEPTH_BITS_ARB,
                                  24,
                                  WGL_SAMPLE_BUFFERS_ARB,
                                  1,
                                  WGL_SAMPLES_ARB,
                                  4,
                                  0};
        UINT count = 0;
        if (!choose(probeDc, attributes, nullptr, 1, &format, &count) || count == 0) format = 0;
      }
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(context);
    }
  }
  ReleaseDC(probe, probeDc);
  DestroyWindow(probe);
  return format;
}

// The display mode: multisampled where offered, else without.
void SetupPixelFormat() {
  PIXELFORMATDESCRIPTOR pfd = PlainFormat();
  int format = MultisampledFormat();
  if (format && DescribePixelFormat(run.dc, format, sizeof pfd, &pfd) &&
      SetPixelFormat(run.dc, format, &pfd)) {
    return;
  }
  pfd = PlainFormat();
  format = ChoosePixelFormat(run.dc, &pfd);
  if (!format || !SetPixelFormat(run.dc, format, &pfd))
    Fail("no pixel format with depth and double buffering");
}

// Asks the driver for a swap interval of 1; whether it took it. Frames are
// paced by it or, where it has no effect, by sleeping: the rule of Linux.
bool RequestSwapInterval1() {
  const auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
  return swapInterval && swapInterval(1);
}

void DrawFrame() {
  ReadFrameClock(*run.scene);
  run.views.Draw(*run.scene);
  SwapBuffers(run.dc);
  run.pacing.AfterSwap();
}

}  // namespace

void RunWin32(Scene& scene) {
  run.scene = &scene;
  // Real pixels, not a scaled-up picture, on a screen with a scale factor.
  SetProcessDPIAware();
  run.views = SceneViews(QueryMonitors(), LocateWindow);
  const Rect screen = Bounds(run.views.monitors());

  RegisterWindowClass();
  // A popup over every monitor: the fullscreen window. Topmost, so nothing
  // stays in front of the scene.
  run.window = MakeWindow(nv::kRendererWindowTitle, screen,
                          WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                          WS_EX_APPWINDOW | WS_EX_TOPMOST);
  if (!run.window) Fail("cannot create the window");
  run.dc = GetDC(run.window);
  SetupPixelFormat();
  const HGLRC context = wglCreateContext(run.dc);
  if (!context || !wglMakeCurrent(run.dc, context)) Fail("cannot make a GL context");
  ShowWindow(run.window, SW_SHOW);
  SetForegroundWindow(run.window);
  SetFocus(run.window);

  StartFrameClock(scene);
  ShowWindowsCursor(false);
  if (!InitScene(scene)) std::exit(1);
  run.glReady = true;
  RECT client{};
  GetClientRect(run.window, &client);
  OnReshape(client.right - client.left, client.bottom - client.top);
  run.pacing.Setup(scene.Options, PrimaryRefreshHz(), RequestSwapInterval1);

  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) Quit(scene);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    DrawFrame();
  }
}

}  // namespace nv::renderer
