#pragma once
// Character counting and case folding on UTF-8 texts, as the launcher's run
// time and the music both need them; header-only, so neither library has to
// link the other.
#include <cstddef>
#include <string>
#include <string_view>

namespace nv {

// Bytes taken by the character starting at text[i]: a well-formed UTF-8
// sequence, else the one byte.
inline size_t Utf8CharBytes(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (len == 1 || i + len > text.size()) return 1;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return len;
}

// a-z upper-cased, every other byte kept.
inline std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

}  // namespace nv
