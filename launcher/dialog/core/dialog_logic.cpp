#include "launcher/dialog/core/dialog_logic.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "launcher/core/forms_rt.h"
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

std::string CountCaption(long long count) { return std::to_string(count) + "枚"; }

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
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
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

bool IsIpv4(std::string_view text) {
  int parts = 0;
  while (true) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 3) return false;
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
  auto count = [&](std::string_view run) {
    if (run.empty()) return true;
    while (true) {
      const size_t colon = run.find(':');
      const std::string_view group = run.substr(0, colon);
      if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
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
  if (gap == std::string_view::npos) return count(text) && groups == 8;
  return count(text.substr(0, gap)) && count(text.substr(gap + 2)) && groups < 8;
}

// The literal inside brackets: an IPv6 address with an optional zone
// ("%25" and its name), or a future form "v" HEX "." followed by more.
bool IsIpLiteral(std::string_view text) {
  if (text.size() > 1 && (text[0] == 'v' || text[0] == 'V')) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 1 || dot + 1 == text.size()) return false;
    for (char c : text.substr(1, dot - 1))
      if (!IsHex(c)) return false;
    for (char c : text.substr(dot + 1))
      if (!IsUnreserved(c) && !IsSubDelim(c) && c != ':') return false;
    return true;
  }
  const size_t zone = text.find("%25");
  if (zone != std::string_view::npos) {
    const std::string_view name = text.substr(zone + 3);
    if (name.empty() || !WellFormed(name, "")) return false;
    for (char c : name)
      if (IsSubDelim(c)) return false;
    text = text.substr(0, zone);
  }
  return IsIpv6(text);
}

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// A host name: dot-separated labels of letters, digits, '-', '_' and
// characters beyond ASCII, none empty (but for one trailing dot), none
// starting or ending with '-', with nothing after an "xn--"; or an IP
// literal in brackets.
bool IsHost(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[')
    return host.size() > 2 && host.back() == ']' && IsIpLiteral(host.substr(1, host.size() - 2));
  if (!IsUtf8(host)) return false;
  if (host.back() == '.') host.remove_suffix(1);
  while (true) {
    const size_t dot = host.find('.');
    const std::string_view label = host.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
        label == "xn--")
      return false;
    for (char c : label)
      if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '_' && !IsNonAscii(c)) return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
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
  if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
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
  if (hash != std::string_view::npos && !WellFormed(tail.substr(hash + 1), ":@/?#[]"))
    return false;
  const size_t question = beforeFragment.find('?');
  if (question != std::string_view::npos &&
      !WellFormed(beforeFragment.substr(question + 1), ":@/?[]"))
    return false;
  return WellFormed(beforeFragment.substr(0, question), ":@/[]");
}

}  // namespace nv::launcher::dialog
