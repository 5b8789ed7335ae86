#include "platform/window_id.h"

namespace nv {

namespace {

// Digits only in the given base; nullopt past 32 bits.
std::optional<uint64_t> Digits(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    n = n * uint64_t(base) + uint64_t(d);
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<uint32_t> ParseWindowId(std::string_view text) {
  const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const auto n = hex ? Digits(text.substr(2), 16) : Digits(text, 10);
  if (!n || *n == 0) return std::nullopt;
  return static_cast<uint32_t>(*n);
}

std::string QuotedValue(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) {
      static const char kHex[] = "0123456789ABCDEF";
      out += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace nv
