// Code page conversion on Windows: the system's own tables for CP932.
#include "platform/codepage.h"

#include <windows.h>

#include "platform/win32/win_text.h"

namespace nv {

namespace {

constexpr UINT kCp932 = 932;

std::wstring FromMultiByte(UINT codePage, std::string_view in, bool* ok) {
  *ok = true;
  if (in.empty()) return {};
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), int(in.size()),
                                    nullptr, 0);
  if (n <= 0) {
    *ok = false;
    return {};
  }
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), int(in.size()), out.data(), n);
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  bool ok = false;
  const std::wstring wide = FromMultiByte(CP_UTF8, utf8, &ok);
  if (!ok) return std::nullopt;
  if (wide.empty()) return std::string();
  // No best fit: "ï" must not quietly become "i" in a file name.
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                                    nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), out.data(), n,
                      nullptr, &usedDefault);
  if (usedDefault) return std::nullopt;
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  bool ok = false;
  const std::wstring whole = FromMultiByte(kCp932, cp932, &ok);
  if (ok) return Utf8(whole);
  // Character by character, so that each byte that starts no valid
  // character becomes one U+FFFD and the rest still reads.
  std::wstring wide;
  for (size_t i = 0; i < cp932.size();) {
    const size_t len = IsLeadByte(static_cast<unsigned char>(cp932[i])) && i + 1 < cp932.size() ? 2
                                                                                                : 1;
    const std::wstring one = FromMultiByte(kCp932, cp932.substr(i, len), &ok);
    if (ok && !one.empty()) {
      wide += one;
      i += len;
    } else {
      wide += L'\xFFFD';
      ++i;
    }
  }
  return Utf8(wide);
}

}  // namespace nv
