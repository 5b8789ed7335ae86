// The preview Tavorine_R on Windows: a black child window of the host
// showing the preview picture unscaled from its top-left corner.
#include <windows.h>

#include "launcher/win32/resources.h"
#include "launcher/win32/frontend_win32.h"
#include "platform/win32/win_text.h"

namespace nv::launcher::win32 {

namespace {

constexpr const wchar_t* kPreviewClass = L"Tavorine_R";
constexpr const char* kPreviewCaption = "Preview Window";
constexpr UINT_PTR kHostPoll = 1;

HWND host = nullptr;
HBITMAP picture = nullptr;

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      BITMAP size{};
      if (picture && GetObjectW(picture, sizeof size, &size)) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, picture);
        BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
      }
      EndPaint(window, &ps);
      return 0;
    }
    // Events for another process's window are not promised to reach us
    // when it goes: ask now and then.
    case WM_TIMER:
      if (wp == kHostPoll && !IsWindow(host)) DestroyWindow(window);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(window, message, wp, lp);
}

}  // namespace

int RunPreview(uint32_t number) {
  host = reinterpret_cast<HWND>(uintptr_t(number));
  // A number that names no window: there is nothing to show in.
  if (!number || !IsWindow(host)) return 0;
  RECT area{};
  GetClientRect(host, &area);

  HINSTANCE self = GetModuleHandleW(nullptr);
  picture = static_cast<HBITMAP>(LoadImageW(self, MAKEINTRESOURCEW(NV_IDB_BILL_PREVIEW),
                                            IMAGE_BITMAP, 0, 0, 0));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PreviewProc;
  wc.hInstance = self;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kPreviewClass;
  RegisterClassExW(&wc);
  HWND form = CreateWindowExW(WS_EX_TOOLWINDOW, kPreviewClass, Wide(kPreviewCaption).c_str(),
                              WS_POPUP, 0, 0, area.right, area.bottom, nullptr, nullptr, self,
                              nullptr);
  if (!form) return 0;
  // A child of the host, at its top-left corner, over its client area.
  SetWindowLongA(form, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  SetParent(form, host);
  SetWindowPos(form, nullptr, 0, 0, area.right - area.left, area.bottom - area.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  SetTimer(form, kHostPoll, 250, nullptr);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace nv::launcher::win32
