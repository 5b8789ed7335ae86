#include "launcher/dialog/core/show_settings_dialog.h"

#include "launcher/dialog/qt/settings_dialog.h"

namespace nv::launcher {

void ShowSettingsDialogModal() {
  Tavorine_P dialog;
  dialog.exec();
}

}  // namespace nv::launcher
