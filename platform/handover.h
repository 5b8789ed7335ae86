#pragma once
// The one folder both programs meet in: settings file and texture hand-over.
#include <string>

namespace nv {

inline constexpr const char* kSettingsFileName = "Nivorelle.ini";
inline constexpr const char* kFrontTextureName = "Tavorine1.alo";
inline constexpr const char* kBackTextureName = "Tavorine2.alo";
inline constexpr const char* kSettingsSection = "Section";

// $XDG_CONFIG_HOME/t_vosk_temp, or $HOME/.config/t_vosk_temp when
// XDG_CONFIG_HOME is unset or empty. A filesystem path (bytes), no trailing '/'.
std::string HandoverFolder();

// HandoverFolder() + "/" + name.
std::string HandoverPath(const std::string& name);

// Creates the folder with its parents, mode 0700. True when it exists afterwards.
bool CreateHandoverFolder();

}  // namespace nv
