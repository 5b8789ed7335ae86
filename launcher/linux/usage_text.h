#pragma once
// The text --help prints: the modes, the hosts' options, the files and the
// settings keys. Texts are UTF-8.
#include <string>

namespace nv::launcher {

std::string UsageText();

}  // namespace nv::launcher
