#pragma once
// The settings dialog Tavorine_P.

namespace nv::launcher {

// Shows the dialog modally; returns when it has closed.
void ShowSettingsDialogModal();

}  // namespace nv::launcher
