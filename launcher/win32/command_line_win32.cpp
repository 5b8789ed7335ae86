// The arguments of a Windows command line, as the C runtime splits them.
#include <string>
#include <vector>

#include "launcher/win32/frontend_win32.h"
#include "platform/codepage.h"

namespace nv::launcher::win32 {

std::vector<std::string> SplitCommandLine(const std::string& line) {
  size_t i = 0;
  // The program's name ends at its closing quote or at the first blank;
  // quotes inside it are no escapes.
  if (i < line.size() && line[i] == '"') {
    const size_t close = line.find('"', 1);
    i = close == std::string::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  std::vector<std::string> args;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      // 2n backslashes and a quote: n backslashes, the quote toggles;
      // 2n+1: n backslashes and a literal quote; others are plain.
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (slashes == 0 && i < line.size()) {
          // A double-byte character whose second byte is a backslash or a
          // quote stays whole.
          if (IsLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size())
            arg += line[i++];
          arg += line[i++];
        }
      }
    }
    args.push_back(Cp932ToUtf8(arg));
  }
  return args;
}

}  // namespace nv::launcher::win32
