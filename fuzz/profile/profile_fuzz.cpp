// libFuzzer target: the INI profile on arbitrary files, names and values.
// Beyond not crashing: a value written reads back as written (trimmed);
// every other key keeps its value; a UTF-8 mark before the file changes
// nothing but itself; a write is refused exactly when a text holds a line
// break or the file is or would grow past the size cap, and a refused write
// leaves the file byte-identical; no temporary file is ever left beside it.
#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

namespace {

namespace profile = nv::profile;
using fuzzsupport::Pad;
using fuzzsupport::Slurp;
using fuzzsupport::Spit;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(std::string s) {
  while (!s.empty() && Blank(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && Blank(s[i])) ++i;
  return s.substr(i);
}

bool NoBreaks(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == s.npos; }

// Names that a "[name]" or "name=value" line can carry unchanged.
bool SaneSection(const std::string& s) {
  return !s.empty() && NoBreaks(s) && s.find(']') == s.npos && Trim(s) == s;
}
bool SaneKey(const std::string& k) {
  return !k.empty() && NoBreaks(k) && k.find('=') == k.npos && k[0] != '[' && Trim(k) == k;
}

// One folder per process, under TMPDIR; never the user's own files.
// Never destroyed, so the exit handler can still remove the folder.
const std::string& Folder() {
  static const std::string* const dir = [] {
    const char* t = std::getenv("TMPDIR");
    auto* d = new std::string(std::string(t && *t ? t : "/tmp") + "/nv-profile-fuzz." +
                              std::to_string(getpid()));
    mkdir(d->c_str(), 0700);
    std::atexit([] { rmdir(Folder().c_str()); });
    return d;
  }();
  return *dir;
}

std::string UpToNul(const std::string& s) { return s.substr(0, s.find('\0')); }

const std::string kMark = "\xEF\xBB\xBF";


}  // namespace

// mode: bit 0 no file at all; bit 4 a UTF-8 mark before the contents; bit 5
// the write sets two keys at once. fill: the file's size, see below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t mode = in.ConsumeIntegral<uint8_t>();
  const uint8_t fill = in.ConsumeIntegral<uint8_t>();
  const std::string section = in.ConsumeRandomLengthString(40);
  const std::string key = in.ConsumeRandomLengthString(40);
  const std::string value = in.ConsumeRandomLengthString(300);
  const std::string otherSection = in.ConsumeRandomLengthString(40);
  const std::string otherKey = in.ConsumeRandomLengthString(40);
  std::string contents = in.ConsumeRemainingBytesAsString();

  // --- On the contents alone ---
  const std::string after = profile::SetValue(contents, section, key, value);
  if (SaneSection(section) && SaneKey(key) && NoBreaks(value)) {
    CHECK(profile::FindValue(after, section, key) == Trim(value));
  }
  const bool sameName = profile::NamesEqual(otherSection, section) &&
                        profile::NamesEqual(otherKey, key);
  if (SaneSection(section) && SaneKey(key) && NoBreaks(value) && !sameName) {
    CHECK(profile::FindValue(after, otherSection, otherKey) ==
          profile::FindValue(contents, otherSection, otherKey));
  }
  // A new key only adds bytes, and its line starts after a line feed: it is
  // never glued onto an old line, whatever ends that line.
  if (!profile::FindValue(contents, section, key)) {
    size_t j = 0;
    for (char c : contents) {
      while (j < after.size() && after[j] != c) ++j;
      CHECK(j < after.size());
      ++j;
    }
    const std::string entry = key + "=" + value;
    bool ownLine = false;
    for (size_t q = after.find(entry); q != after.npos && !ownLine; q = after.find(entry, q + 1)) {
      ownLine = q == 0 || after[q - 1] == '\n';
    }
    CHECK(ownLine);
  }
  // A mark before the first line is kept and changes nothing else.
  if (contents.rfind(kMark, 0) != 0) {
    CHECK(profile::SetValue(kMark + contents, section, key, value) == kMark + after);
    CHECK(profile::FindValue(kMark + contents, section, key) ==
          profile::FindValue(contents, section, key));
  }
  // Several keys at once are the single settings in turn.
  const profile::KeyValue two[] = {{key, value}, {otherKey, value}};
  CHECK(profile::SetValues(contents, section, two) ==
        profile::SetValue(after, section, otherKey, value));

  // --- On a real file ---
  const std::string path = Folder() + "/Nivorelle.ini";
  unlink(path.c_str());
  const bool none = mode & 1;  // no file at all
  if (mode & 0x10) contents = kMark + contents;
  const std::string s = UpToNul(section), k = UpToNul(key), v = UpToNul(value);
  const std::string k2 = UpToNul(otherKey);
  const size_t cap = profile::kMaxFileBytes;
  switch (fill) {
    case 252: Pad(contents, cap); break;
    // Room for exactly the new line "k=v" and its LF, or its CRLF.
    case 253: Pad(contents, cap - std::min(cap, k.size() + v.size() + 2)); break;
    case 254: Pad(contents, cap - std::min(cap, k.size() + v.size() + 3)); break;
    case 255: Pad(contents, cap + 1); break;
    default: break;  // as it comes
  }
  if (!none) Spit(path, contents);
  const bool big = !none && contents.size() > cap;

  const std::string def = "d";
  const std::string got = profile::GetString(section, key, def, path, std::string::npos);
  auto found = none || big ? std::nullopt : profile::FindValue(contents, section, key);
  CHECK(got == (found ? *found : def));
  const int n = profile::GetInt(section, key, -7, path);
  CHECK(n == (found ? profile::ParseInt(*found) : -7));

  const bool both = mode & 0x20;
  const bool ok = both ? profile::WriteStrings(section, two, path)
                       : profile::WriteString(section, key, value, path);
  const profile::KeyValue written[] = {{k, v}, {k2, v}};
  const std::string expected = profile::SetValues(none ? std::string() : contents, s,
                                                  std::span(written, both ? 2 : 1));
  const bool breaks = !NoBreaks(s) || !NoBreaks(k) || !NoBreaks(v) || (both && !NoBreaks(k2));
  CHECK(ok == (!big && !breaks && expected.size() <= cap));
  if (ok) {
    CHECK(Slurp(path) == expected);
    if (SaneSection(s) && SaneKey(k)) {
      CHECK(profile::GetString(s, k, def, path, std::string::npos) == Trim(v));
    }
  } else {
    if (none) {
      CHECK(access(path.c_str(), F_OK) != 0);
    } else {
      CHECK(Slurp(path) == contents);
    }
  }
  CHECK(fuzzsupport::Entries(Folder()).size() == (none && !ok ? 0 : 1));
  unlink(path.c_str());
  return 0;
}
