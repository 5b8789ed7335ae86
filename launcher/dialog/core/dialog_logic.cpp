#include "launcher/dialog/core/dialog_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/core/forms_rt.h"
#include "launcher/core/texts.h"
#include "launcher/dialog/core/dialog_texts.h"
#include "platform/codepage.h"

namespace nv::launcher::dialog {

using rt::RoundHalfEven;

TwipsPoint PlaceTwips(double screenWidth, double screenHeight, double windowWidth,
                      double windowHeight) {
  const double dx = RoundHalfEven(screenWidth - windowWidth);
  const double dy = RoundHalfEven(screenHeight - windowHeight);
  return {static_cast<long long>(std::trunc(dx / 2)), static_cast<long long>(std::trunc(dy / 3))};
}

int TwipsToPixels(long long twips) {
  return static_cast<int>(std::lround(double(twips) / kTwipsPerPixel));
}

int16_t RepeatTrackFromText(const std::string& text) {
  const std::optional<double> n = rt::ToNumber(text);
  if (!n) return 0;
  const std::optional<int16_t> track = rt::CInt(*n);
  return track ? *track : int16_t(0);
}

std::optional<std::string> StorablePath(const std::string& path) {
  std::optional<std::string> bytes = Utf8ToCp932(path);
  if (!bytes || Cp932ToUtf8(*bytes) != path) return std::nullopt;
  return bytes;
}

std::string CountCaption(long long count) {
  return Arg(Translate(texts::kCount), std::to_string(count));
}

BannerChange BannerAdvance(int16_t tick) {
  BannerChange c;
  c.tick = int16_t(tick + 1);
  if (c.tick >= 1 && c.tick <= 24) {
    c.leftFrame = c.tick;
    c.clearRight = true;
  } else if (c.tick >= 25 && c.tick <= 48) {
    c.clearLeft = true;
    c.rightFrame = c.tick - 24;
  } else if (c.tick == 49) {
    c.tick = 0;
  }
  return c;
}

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(char c) {
  return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}
bool IsNonAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Every character one of extra, unreserved, a sub-delimiter, a character
// beyond ASCII (addresses may carry them) or a well-formed %XX.
bool WellFormed(std::string_view part, std::string_view extra) {
  for (size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '%') {
      if (i + 2 >= part.size() || !IsHex(part[i + 1]) || !IsHex(part[i + 2])) return false;
      i += 2;
    } else if (!IsUnreserved(c) && !IsSubDelim(c) && !IsNonAscii(c) &&
               extra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// %XX sequences decoded, as URL parsers read a zone; nullopt for a '%'
// without two hex digits.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return std::nullopt;
    auto value = [](char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
    out.push_back(char(value(text[i + 1]) * 16 + value(text[i + 2])));
    i += 2;
  }
  return out;
}

bool IsIpv4(std::string_view text) {
  int parts = 0;
  while (true) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 3) return false;
    if (part.size() > 1 && part[0] == '0') return false;  // no octal look-alikes
    int value = 0;
    for (char c : part) {
      if (!IsDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || ++parts > 4) return false;
    if (dot == std::string_view::npos) return parts == 4;
    text.remove_prefix(dot + 1);
  }
}

// Eight groups of up to four hex digits (the last two may be an IPv4
// address), one "::" standing for one or more zero groups.
bool IsIpv6(std::string_view text) {
  const size_t gap = text.find("::");
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
    return false;
  int groups = 0;
  // An IPv4 address only at the very end: "1.2.3.4::" is no address.
  auto count = [&](std::string_view run, bool last) {
    if (run.empty()) return true;
    while (true) {
      const size_t colon = run.find(':');
      const std::string_view group = run.substr(0, colon);
      if (colon == std::string_view::npos && last && group.find('.') != std::string_view::npos) {
        if (!IsIpv4(group)) return false;
        groups += 2;
        return true;
      }
      if (group.empty() || group.size() > 4) return false;
      for (char c : group)
        if (!IsHex(c)) return false;
      ++groups;
      if (colon == std::string_view::npos) return true;
      run.remove_prefix(colon + 1);
    }
  };
  if (gap == std::string_view::npos) return count(text, true) && groups == 8;
  return count(text.substr(0, gap), false) && count(text.substr(gap + 2), true) && groups < 8;
}

// The literal inside brackets: an IPv6 address with an optional zone
// ("%25" and its name), or a future form "v", one hex digit, "." and more
// (Qt takes no more digits, nor a capital V).
bool IsIpLiteral(std::string_view text) {
  if (text.size() > 1 && text[0] == 'v') {
    if (text.size() < 4 || !IsHex(text[1]) || text[2] != '.') return false;
    for (char c : text.substr(3))
      if (!IsUnreserved(c) && !IsSubDelim(c) && c != ':') return false;
    return true;
  }
  const size_t zone = text.find("%25");
  if (zone != std::string_view::npos) {
    const std::string_view name = text.substr(zone + 3);
    if (name.empty() || !WellFormed(name, "")) return false;
    for (char c : name)
      if (IsSubDelim(c)) return false;
    // Qt reads the zone decoded once and refuses a '%' left in it.
    if (PercentDecoded(name)->find('%') != std::string::npos) return false;
    text = text.substr(0, zone);
  }
  return IsIpv6(text);
}

// The code points of well-formed UTF-8 (no overlong forms, no surrogates),
// or nullopt.
std::optional<std::u32string> CodePoints(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t len = b < 0x80           ? 1
                       : (b >> 5) == 0x6  ? 2
                       : (b >> 4) == 0xE  ? 3
                       : (b >> 3) == 0x1E ? 4
                                          : 0;
    if (len == 0 || i + len > text.size()) return std::nullopt;
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += len;
  }
  return out;
}

// The letters beyond ASCII a host may hold here: those of the settings
// file's code page that IDNA takes as they are or only lowercases (Greek,
// Cyrillic, kana, the common kanji). Symbols, U+FFFD, private use and the
// forms IDNA maps to others (full-width, half-width) are refused, so that
// no address passes here that the opener would refuse.
bool IsHostLetter(char32_t c) {
  return (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) || (c >= 0x03B1 && c <= 0x03C9) ||
         c == 0x0401 || (c >= 0x0410 && c <= 0x044F) || c == 0x0451 ||
         (c >= 0x3005 && c <= 0x3007) || (c >= 0x3041 && c <= 0x3096) ||
         (c >= 0x309D && c <= 0x309E) || (c >= 0x30A1 && c <= 0x30FA) ||
         (c >= 0x30FC && c <= 0x30FE) || (c >= 0x4E00 && c <= 0x9FA5);
}

char32_t LowerHostLetter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if ((c >= 0x0391 && c <= 0x03A9) || (c >= 0x0410 && c <= 0x042F)) return c + 0x20;
  if (c == 0x0401) return 0x0451;
  return c;
}

// Length of the Punycode form of a label (its "xn--" form less the prefix).
size_t PunycodeLength(const std::u32string& label) {
  constexpr uint64_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  auto adapt = [&](uint64_t delta, uint64_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    uint64_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
      delta /= kBase - kTMin;
      k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  size_t basic = 0;
  for (char32_t c : label) basic += c < 0x80;
  size_t length = basic + (basic > 0 ? 1 : 0);
  uint64_t n = 0x80, delta = 0, bias = 72, handled = basic;
  while (handled < label.size()) {
    char32_t next = 0x10FFFF;
    for (char32_t c : label)
      if (c >= n && c < next) next = c;
    delta += (next - n) * (handled + 1);
    n = next;
    for (char32_t c : label) {
      if (c < n) ++delta;
      if (c != n) continue;
      for (uint64_t q = delta, k = kBase;; k += kBase) {
        const uint64_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        ++length;
        if (q < t) break;
        q = (q - t) / (kBase - t);
      }
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return length;
}

// One label of a host name, as IDNA takes it: letters, digits, '-' and '_',
// neither end a '-', at most 63 characters in its ASCII ("xn--") form.
// Labels beyond ASCII hold letters of IsHostLetter and never start "xn--".
bool IsLabel(const std::u32string& label) {
  if (label.empty() || label.front() == '-' || label.back() == '-') return false;
  bool ascii = true;
  std::u32string lower;
  for (char32_t c : label) {
    if (c < 0x80) {
      if (!IsAlpha(char(c)) && !IsDigit(char(c)) && c != '-' && c != '_') return false;
    } else if (!IsHostLetter(c)) {
      return false;
    } else {
      ascii = false;
    }
    lower.push_back(LowerHostLetter(c));
  }
  if (ascii) return label.size() <= 63;
  if (lower.substr(0, 4) == U"xn--" || lower.size() > 63) return false;
  return 4 + PunycodeLength(lower) <= 63;
}

// A host name of labels (IsLabel) between dots, with one trailing dot
// allowed, and no %XX (Qt's strict parser, the one that opens the address,
// refuses them); or an IP literal in brackets. The rule of that parser, or
// stricter.
bool IsHost(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[')
    return host.size() > 2 && host.back() == ']' && IsIpLiteral(host.substr(1, host.size() - 2));
  if (host.find('%') != std::string_view::npos) return false;
  std::optional<std::u32string> name = CodePoints(host);
  if (!name || name->empty()) return false;
  if (name->back() == '.') name->pop_back();
  for (size_t start = 0;;) {
    const size_t dot = name->find(U'.', start);
    if (!IsLabel(name->substr(start, dot - start))) return false;
    if (dot == std::u32string::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

bool IsWebAddress(const std::string& address) {
  const std::string_view a = address;
  const size_t colon = a.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(a.substr(0, colon));
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = a.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;  // no authority, no host
  rest.remove_prefix(2);

  const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view tail = rest.substr(authorityEnd);

  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    if (!WellFormed(authority.substr(0, at), ":")) return false;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  const size_t portColon = authority.rfind(':');
  if (portColon != std::string_view::npos &&
      authority.find(']', portColon) == std::string_view::npos) {
    const std::string_view port = authority.substr(portColon + 1);
    host = authority.substr(0, portColon);
    if (port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
      if (!IsDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
  }
  if (!IsHost(host)) return false;

  // Path, then query after the first '?', then fragment after the first '#'.
  const size_t hash = tail.find('#');
  const std::string_view beforeFragment = tail.substr(0, hash);
  // Brackets and a second '#' are taken there, as browsers take them.
  if (hash != std::string_view::npos && !WellFormed(tail.substr(hash + 1), ":@/?#[]")) return false;
  const size_t question = beforeFragment.find('?');
  if (question != std::string_view::npos &&
      !WellFormed(beforeFragment.substr(question + 1), ":@/?[]"))
    return false;
  return WellFormed(beforeFragment.substr(0, question), ":@/[]");
}

}  // namespace nv::launcher::dialog
