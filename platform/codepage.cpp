#include "platform/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace nv {

namespace {

// One converter per direction and thread, opened on first use: opening one
// costs more than most conversions (the settings reader converts per key).
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Converts in one go; on a bad input sequence either fails or, when
// replacement is given, emits it and skips one byte.
std::optional<std::string> Convert(const Converter& conv, std::string_view in,
                                   const char* replacement) {
  if (!conv.ok()) return std::nullopt;
  iconv_t cd = conv.get();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string out;
  char buf[1024];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  bool ok = true;
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (!replacement) {
      ok = false;
      break;
    }
    out.append(replacement);
    ++src;
    --left;
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<size_t>(dst - buf));
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  thread_local const Converter conv("CP932", "UTF-8");
  return Convert(conv, utf8, nullptr);
}

std::string Cp932ToUtf8(std::string_view cp932) {
  thread_local const Converter conv("UTF-8", "CP932");
  return Convert(conv, cp932, "\xEF\xBF\xBD").value_or(std::string());
}

}  // namespace nv
