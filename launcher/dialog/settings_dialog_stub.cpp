// Placeholder until the dialog is in: shows nothing.
#include "launcher/dialog/settings_dialog.h"

namespace nv {
void ShowSettingsDialogModal() {}
}  // namespace nv
