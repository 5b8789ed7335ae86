// The launcher's system services on Windows, behind Frontend.
#include <windows.h>

#include <string>

#include "launcher/core/settings.h"
#include "launcher/core/texts.h"
#include "launcher/dialog/core/show_settings_dialog.h"
#include "launcher/translations/text_table.h"
#include "launcher/win32/frontend_win32.h"
#include "platform/codepage.h"
#include "platform/contract.h"
#include "platform/win32/win_text.h"

namespace nv::launcher::win32 {

namespace {

bool TopLevelWindowTitled(const char* utf8Title) {
  const auto title = Utf8ToCp932(utf8Title);
  return title && FindWindowA(nullptr, title->c_str()) != nullptr;
}

}  // namespace

void UseUserLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID lcid = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
    translations::UseTableLanguage(translations::TableLanguage(Utf8(name)));
}

bool Win32Frontend::AnotherInstance() {
  // Both lookups are made, as the dialog may carry either title.
  const bool main = TopLevelWindowTitled(kMainWindowTitle);
  const bool dialog = TopLevelWindowTitled(kDialogWindowTitle);
  return main || dialog;
}

int Win32Frontend::RunPreview(uint32_t host) { return win32::RunPreview(host); }

void Win32Frontend::RendererMissing() {
  const std::string text = Arg(Translate(texts::kRendererMissing), kRendererFileName);
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(kAppTitle).c_str(), MB_OK);
}

void Win32Frontend::ShowSettingsDialog() { ShowSettingsDialogModal(); }

void Win32Frontend::HidePointer() { ShowCursor(FALSE); }

std::pair<int, int> Win32Frontend::ScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

int Win32Frontend::Run(bool hidePointer) { return RunForm(hidePointer); }

}  // namespace nv::launcher::win32
