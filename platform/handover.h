#pragma once
// The one folder both programs meet in: settings file and texture hand-over.
#include <string>

#include "platform/contract.h"

namespace nv {

// $XDG_CONFIG_HOME/t_vosk_temp, or $HOME/.config/t_vosk_temp when
// XDG_CONFIG_HOME is unset or empty. A filesystem path (bytes), no trailing '/'.
std::string HandoverFolder();

// HandoverFolder() + "/" + name.
std::string HandoverPath(const std::string& name);

// Creates the folder with its parents, mode 0700. True when it exists afterwards.
bool CreateHandoverFolder();

}  // namespace nv
