#pragma once
// Number and text conversions of the forms run time, with the failure that
// the skip-on-failure rule acts on: a conversion that fails returns nullopt
// and the caller skips its statement.
#include <QString>
#include <cstdint>
#include <optional>

namespace nv::launcher::rt {

// Str: decimal digits with one leading blank for 0 or more, '-' otherwise.
QString Str(long long n);

// Format(n, "##"): the digits, and nothing at all for 0.
QString FormatHash(long long n);

// Val: leading-number reading (blanks skipped, stops at the first character
// that cannot belong to a number, 0 when there is none).
double Val(const QString& text);

// Text to number as an assignment does it: the whole text must be a number
// (blanks around it allowed); nullopt otherwise.
std::optional<double> ToNumber(const QString& text);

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

// End: the process goes at once with status 0, its output flushed first.
// Nothing else runs: no destructors, no exit handlers.
[[noreturn]] void End();

}  // namespace nv::launcher::rt
