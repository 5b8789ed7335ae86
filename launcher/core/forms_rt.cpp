#include "launcher/core/forms_rt.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/utf8_text.h"

namespace nv::launcher::rt {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads sign, digits, one point and an exponent from text[i...], copying the
// accepted characters into out. Blanks inside the number are skipped only
// when skipBlanks is set (Val does, an assignment does not). Bytes of
// non-ASCII characters are never part of a number.
size_t ScanNumber(std::string_view text, size_t i, bool skipBlanks, std::string& out,
                  bool& sawDigit) {
  const size_t n = text.size();
  auto skip = [&] {
    while (skipBlanks && i < n && IsBlank(text[i])) ++i;
  };
  sawDigit = false;
  skip();
  if (i < n && (text[i] == '+' || text[i] == '-')) out += text[i++];
  skip();
  bool point = false;
  while (i < n) {
    if (IsDigit(text[i])) {
      out += text[i++];
      sawDigit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
      out += '.';
      ++i;
    } else if (skipBlanks && IsBlank(text[i])) {
      ++i;
    } else {
      break;
    }
  }
  if (!sawDigit) return i;
  // An exponent counts only when digits follow it.
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    size_t digitsAt = j;
    while (j < n && IsDigit(text[j])) exp += text[j++];
    if (j > digitsAt) {
      out += exp;
      i = j;
    }
  }
  return i;
}

template <typename T>
std::optional<T> RoundToInt(double x) {
  if (std::isnan(x)) return std::nullopt;
  const double r = RoundHalfEven(x);
  if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(r);
}

size_t CharBytes(std::string_view text, size_t i) { return Utf8CharBytes(text, i); }

// Byte offset of character n (text.size() when there are fewer).
size_t OffsetOf(std::string_view text, size_t n) {
  size_t i = 0;
  while (n > 0 && i < text.size()) {
    i += CharBytes(text, i);
    --n;
  }
  return i;
}

}  // namespace

std::string Str(long long n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string FormatHash(long long n) { return n == 0 ? std::string() : std::to_string(n); }

double Val(std::string_view text) {
  std::string num;
  bool sawDigit = false;
  ScanNumber(text, 0, true, num, sawDigit);
  if (!sawDigit) return 0.0;
  return std::strtod(num.c_str(), nullptr);
}

std::optional<double> ToNumber(std::string_view text) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && IsBlank(text[i])) ++i;
  std::string num;
  bool sawDigit = false;
  i = ScanNumber(text, i, false, num, sawDigit);
  while (i < n && IsBlank(text[i])) ++i;
  if (!sawDigit || i != n) return std::nullopt;
  const double v = std::strtod(num.c_str(), nullptr);
  if (std::isinf(v)) return std::nullopt;
  return v;
}

double Int(double x) { return std::floor(x); }

double RoundHalfEven(double x) {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(x);
  std::fesetround(saved);
  return r;
}

std::optional<int16_t> CInt(double x) { return RoundToInt<int16_t>(x); }

std::optional<int32_t> CLng(double x) { return RoundToInt<int32_t>(x); }

size_t Len(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += CharBytes(text, i)) ++count;
  return count;
}

std::string Left(std::string_view text, size_t n) {
  return std::string(text.substr(0, OffsetOf(text, n)));
}

std::string Right(std::string_view text, size_t n) {
  const size_t len = Len(text);
  return std::string(text.substr(OffsetOf(text, len > n ? len - n : 0)));
}

std::string Mid(std::string_view text, size_t start, size_t n) {
  const size_t from = OffsetOf(text, start);
  const std::string_view rest = text.substr(from);
  return std::string(rest.substr(0, OffsetOf(rest, n)));
}

std::string UCaseAscii(std::string text) { return UpperAscii(std::move(text)); }

namespace {
int endStatus = 0;
}  // namespace

void SetEndStatus(int status) { endStatus = status; }

void End() {
  std::fflush(nullptr);
  std::_Exit(endStatus);
}

}  // namespace nv::launcher::rt
