#pragma once
// What the launcher calls to show the settings dialog: the one entry point,
// made by dialog/qt on Linux and dialog/win32 on Windows.

namespace nv::launcher {

// Returns when the dialog has closed.
void ShowSettingsDialogModal();

}  // namespace nv::launcher
