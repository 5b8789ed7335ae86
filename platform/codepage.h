#pragma once
// The system's 8-bit code page: CP932 (Shift_JIS with its usual extensions).
#include <optional>
#include <string>
#include <string_view>

namespace nv {

// True for the first byte of a CP932 double-byte character.
inline bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// UTF-8 to CP932; nullopt when a character has no CP932 form.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// CP932 to UTF-8; bytes that are no valid CP932 become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

}  // namespace nv
