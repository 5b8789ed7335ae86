#pragma once
// The one folder both programs meet in: settings file and texture hand-over.
#include <string>

#include "platform/contract.h"

namespace nv {

// $XDG_CONFIG_HOME/t_vosk_temp, or <home>/.config/t_vosk_temp when
// XDG_CONFIG_HOME is unset, empty or relative; <home> is $HOME when that is
// absolute, else the home folder of the password database. Empty when no
// home is known. A filesystem path (bytes), no trailing '/'.
std::string HandoverFolder();

// HandoverFolder() + "/" + name while the folder is fit for use (ours and
// writable by no one else, or not there yet); empty otherwise, so that
// nothing is read from or written into a folder someone else controls.
std::string HandoverPath(const std::string& name);

// Why an existing folder may not be used ("" when it may): it belongs to
// another user, or others can write into it.
std::string FolderDistrust(const std::string& folder);

// Creates the folder with its parents, mode 0700. True when it exists
// afterwards and is fit for use; an unfit folder is reported on stderr.
bool CreateHandoverFolder();

}  // namespace nv
