#include "launcher/dialog/core/show_settings_dialog.h"

#include "launcher/dialog/qt/settings_dialog.h"

namespace nv::launcher {

void ShowSettingsDialogModal() {
  SettingsDialog dialog;
  dialog.exec();
}

}  // namespace nv::launcher
