#include "launcher/forms_rt.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <unistd.h>

namespace nv::launcher::rt {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads sign, digits, one point and an exponent from text[i...], copying the
// accepted characters into out. Blanks inside the number are skipped only
// when skipBlanks is set (Val does, an assignment does not).
size_t ScanNumber(const QString& text, size_t i, bool skipBlanks, std::string& out,
                  bool& sawDigit) {
  const size_t n = static_cast<size_t>(text.size());
  auto skip = [&] {
    while (skipBlanks && i < n && IsBlank(text[i])) ++i;
  };
  sawDigit = false;
  skip();
  if (i < n && (text[i] == u'+' || text[i] == u'-')) out += char(text[i++].unicode());
  skip();
  bool point = false;
  while (i < n) {
    if (IsDigit(text[i])) {
      out += char(text[i++].unicode());
      sawDigit = true;
    } else if (text[i] == u'.' && !point) {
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
  if (i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < n && (text[j] == u'+' || text[j] == u'-')) exp += char(text[j++].unicode());
    size_t digitsAt = j;
    while (j < n && IsDigit(text[j])) exp += char(text[j++].unicode());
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

}  // namespace

QString Str(long long n) {
  return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
}

QString FormatHash(long long n) { return n == 0 ? QString() : QString::number(n); }

double Val(const QString& text) {
  std::string num;
  bool sawDigit = false;
  ScanNumber(text, 0, true, num, sawDigit);
  if (!sawDigit) return 0.0;
  return std::strtod(num.c_str(), nullptr);
}

std::optional<double> ToNumber(const QString& text) {
  const size_t n = static_cast<size_t>(text.size());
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

void End() {
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace nv::launcher::rt
