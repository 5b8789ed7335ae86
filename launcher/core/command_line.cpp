#include "launcher/core/command_line.h"

#include "launcher/core/forms_rt.h"

namespace nv::launcher {

std::string CommandText(const std::vector<std::string>& args) {
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) text += ' ';
    text += args[i];
  }
  return text;
}

std::string ModeLetter(const std::string& command) {
  return rt::UCaseAscii(rt::Mid(command, 1, 1));
}

Mode ModeFor(const std::string& command) {
  const std::string letter = ModeLetter(command);
  if (letter == "P") return Mode::Preview;
  if (letter == "C") return Mode::Configure;
  if (letter == "S") return Mode::RunHidePointer;
  if (command.empty()) return Mode::Run;
  return Mode::End;
}

uint32_t HostWindowNumber(const std::string& command) {
  // A conversion that does not fit leaves the number at 0.
  auto n = rt::CLng(rt::Val(rt::Mid(command, 3)));
  return n ? static_cast<uint32_t>(*n) : 0;
}

}  // namespace nv::launcher
