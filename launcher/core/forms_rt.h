#pragma once
// Number and text conversions of the forms run time, with the failure that
// the skip-on-failure rule acts on: a conversion that fails returns nullopt
// and the caller skips its statement. Texts are UTF-8; where the run time
// counts characters, these functions count code points.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nv::launcher::rt {

// Str: decimal digits with one leading blank for 0 or more, '-' otherwise.
std::string Str(long long n);

// Format(n, "##"): the digits, and nothing at all for 0.
std::string FormatHash(long long n);

// Val: leading-number reading (blanks skipped, stops at the first character
// that cannot belong to a number, 0 when there is none).
double Val(std::string_view text);

// Text to number as an assignment does it: the whole text must be a number
// (blanks around it allowed); nullopt otherwise.
std::optional<double> ToNumber(std::string_view text);

// Int: fraction dropped toward negative infinity.
double Int(double x);

// x rounded to a whole number, halves to even (2.5 gives 2, 3.5 gives 4),
// whatever rounding mode the caller has set.
double RoundHalfEven(double x);

// CInt: to a 16-bit integer with halves rounded to even; nullopt outside
// -32768..32767 (after rounding) or for NaN.
std::optional<int16_t> CInt(double x);

// CLng: the same to a 32-bit integer.
std::optional<int32_t> CLng(double x);

// Len, Left, Right, Mid (from character start, 0 first): counted in code
// points. A byte that begins no well-formed sequence counts as one.
size_t Len(std::string_view text);
std::string Left(std::string_view text, size_t n);
std::string Right(std::string_view text, size_t n);
std::string Mid(std::string_view text, size_t start, size_t n = std::string::npos);

// ASCII letters upper-cased; every other byte kept.
std::string UCaseAscii(std::string text);

// End: the process goes at once with status 0 (or the one set before),
// its output flushed first. Nothing else runs: no destructors, no exit
// handlers.
void SetEndStatus(int status);
[[noreturn]] void End();

}  // namespace nv::launcher::rt
