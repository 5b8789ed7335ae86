// Stands in for the settings dialog until its Win32 form is here: a box
// with the dialog's caption, so the single-instance rule sees it.
#include <windows.h>

#include "launcher/dialog/settings_dialog.h"
#include "platform/contract.h"
#include "platform/win_text.h"

namespace nv::launcher {

void ShowSettingsDialogModal() {
  MessageBoxW(nullptr, L"Nivorelle", Wide(kDialogWindowTitle).c_str(), MB_OK);
}

}  // namespace nv::launcher
