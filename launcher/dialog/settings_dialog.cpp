#include "launcher/dialog/settings_dialog.h"

#include "launcher/dialog/tavorine_p.h"

namespace nv::launcher {

void ShowSettingsDialogModal() {
  Tavorine_P dialog;
  dialog.exec();
}

}  // namespace nv::launcher
