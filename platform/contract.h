#pragma once
// What the two programs share and nothing else: the hand-over folder with
// its files, the window titles each program looks for, and the programs'
// file names. The settings file's keys are in settings_schema.h.

namespace nv {

// The hand-over folder (under the user's configuration folder) and its files.
inline constexpr const char* kHandoverFolderName = "t_vosk_temp";
inline constexpr const char* kSettingsFileName = "Nivorelle.ini";
inline constexpr const char* kFrontTextureName = "Tavorine1.alo";
inline constexpr const char* kBackTextureName = "Tavorine2.alo";

// Window titles, UTF-8. The renderer's window lives as long as its run; the
// launcher refuses to start while a window has either of the other two.
inline constexpr const char* kRendererWindowTitle = "Tavorine_VC";
inline constexpr const char* kMainWindowTitle = "Tavorine_Main";
inline constexpr const char* kDialogWindowTitle = "■Nivorelle■";

// The programs, shipped side by side in one folder.
inline constexpr const char* kLauncherFileName = "Nivorelle.scr";
inline constexpr const char* kRendererFileName = "Nivorelle.dll";

}  // namespace nv
