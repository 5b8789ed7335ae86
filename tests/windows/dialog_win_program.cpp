// The settings dialog on its own, as the launcher's /c shows it: the
// hand-over folder, the settings, then the dialog. For the dialog's tests
// while the Windows launcher is not there yet.
#include <windows.h>

#include "launcher/dialog/settings_dialog.h"
#include "launcher/settings.h"
#include "platform/handover.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  nv::CreateHandoverFolder();
  nv::launcher::LoadSettings();
  nv::launcher::ShowSettingsDialogModal();
  return 0;
}
