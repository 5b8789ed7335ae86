// libFuzzer target: the launcher's settings functions on arbitrary settings
// files, keys and values. Beyond not crashing: a value written reads back
// as written (trimmed); the other settings keep theirs; a write that would
// take the file past the size cap is refused, and a refused write leaves
// the file byte-identical; no temporary file is left; LoadSettings writes
// nothing and its variables keep their rules, behind a UTF-8 mark too.
#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "launcher/core/forms_rt.h"
#include "launcher/core/settings.h"
#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/profile.h"

namespace {

using fuzzsupport::Entries;
using fuzzsupport::Pad;
using fuzzsupport::Slurp;
using fuzzsupport::Spit;

// The hand-over folder lives in a folder of this process, under TMPDIR.
// Never destroyed, so the exit handler can still remove both.
const std::string& Base() {
  static const std::string* const dir = [] {
    const char* t = std::getenv("TMPDIR");
    auto* d = new std::string(std::string(t && *t ? t : "/tmp") + "/nv-settings-fuzz." +
                              std::to_string(getpid()));
    mkdir(d->c_str(), 0700);
    setenv("XDG_CONFIG_HOME", d->c_str(), 1);
    nv::CreateHandoverFolder();
    std::atexit([] {
      rmdir(nv::HandoverFolder().c_str());
      rmdir(Base().c_str());
    });
    return d;
  }();
  return *dir;
}

std::string Cp932(const std::string& s) { return nv::Utf8ToCp932(s).value_or("\x01none"); }

std::string TrimBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

std::string UpToNul(const std::string& s) { return s.substr(0, s.find('\0')); }

bool HasBreakOrNul(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A key that a "key=value" line carries unchanged.
bool SaneKey(const std::string& k) {
  return !k.empty() && nv::launcher::rt::Len(k) <= 128 && !HasBreakOrNul(k) &&
         k.find('=') == std::string::npos && k[0] != '[' && TrimBlanks(k) == k;
}

// Survives CP932 both ways, so the file gives back what was written.
bool RoundTrips(const std::string& s) {
  auto b = nv::Utf8ToCp932(s);
  return b && nv::Cp932ToUtf8(*b) == s;
}

const std::string* const kKeys[] = {&nv::launcher::kKeyNum,       &nv::launcher::kKeyBgmMode,
                                    &nv::launcher::kKeyBgmRepeat, &nv::launcher::kKeyBgmFile,
                                    &nv::launcher::kKeyWidth,     &nv::launcher::kKeyHeight};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = Base();
  const std::string folder = nv::HandoverFolder();
  const std::string path = nv::HandoverPath(nv::kSettingsFileName);
  const std::string file = nv::launcher::SettingsFilePath();
  const std::string music = folder + "/曲 ソ.mp3";

  FuzzedDataProvider in(data, size);
  // mode: bit 0 no file, bit 1 the music file exists, bit 2 a UTF-8 mark
  // before the contents, bit 3 Width written in the same replace, bits 4-7
  // the other key watched. fill: the
  // file's size, see below.
  const uint8_t mode = in.ConsumeIntegral<uint8_t>();
  const uint8_t pick = in.ConsumeIntegral<uint8_t>();
  const uint8_t fill = in.ConsumeIntegral<uint8_t>();
  std::string key = in.ConsumeRandomLengthString(60);
  if (pick < 6 * 32) key = *kKeys[pick / 32];  // mostly the keys in use
  const std::string value = in.ConsumeRandomLengthString(300);
  std::string contents = in.ConsumeRemainingBytesAsString();
  if (mode & 4) contents = "\xEF\xBB\xBF" + contents;
  const size_t cap = nv::profile::kMaxFileBytes;
  // The new line's size less its "=" and its end.
  const size_t line = Cp932(key).size() + Cp932(value).size();
  switch (fill) {
    case 252: Pad(contents, cap); break;
    case 253: Pad(contents, cap - std::min(cap, line + 2)); break;  // room for it with an LF
    case 254: Pad(contents, cap - std::min(cap, line + 3)); break;  // with a CRLF
    case 255: Pad(contents, cap + 1); break;
    default: break;  // as it comes
  }

  unlink(path.c_str());
  unlink(music.c_str());
  const bool none = mode & 1;
  if (!none) Spit(path, contents);
  if (mode & 2) Spit(music, "ID3");
  const size_t entries = Entries(folder).size();

  // --- ReadIniString / WriteIniString ---
  // One other key watched per input (mode's high bits say which): each
  // read opens the folder and the file, and six of them cost more than the
  // rest of the input.
  const int other = (mode >> 4) % 6;
  const std::string before = nv::launcher::ReadIniString(nv::launcher::kSection, *kKeys[other],
                                                         file);
  CHECK(Cp932(nv::launcher::ReadIniString(nv::launcher::kSection, key, file)).size() <= 255);

  const bool withWidth = mode & 8;
  const bool ok =
      withWidth
          ? nv::launcher::WriteIniStrings(nv::launcher::kSection,
                                          {{key, value}, {nv::launcher::kKeyWidth, " 1024"}}, file)
          : nv::launcher::WriteIniString(nv::launcher::kSection, key, value, file);
  const bool keyIsWidth = nv::profile::NamesEqual(Cp932(key), "Width");
  const bool big = !none && contents.size() > cap;
  // The bytes the write makes, when its texts have a CP932 form.
  std::optional<std::string> expected;
  const auto k = nv::Utf8ToCp932(nv::launcher::rt::Left(key, 128));
  const auto v = nv::Utf8ToCp932(value);
  bool breaks = true;
  if (k && v && !big) {
    const std::string kb = UpToNul(*k), vb = UpToNul(*v);
    const nv::profile::KeyValue written[] = {{kb, vb}, {"Width", " 1024"}};
    expected = nv::profile::SetValues(none ? std::string() : contents, "Section",
                                      std::span(written, withWidth ? 2 : 1));
    breaks = kb.find_first_of("\r\n") != std::string::npos ||
             vb.find_first_of("\r\n") != std::string::npos;
  }
  if (ok) {
    CHECK(!big);
    CHECK(expected && Slurp(path) == *expected && expected->size() <= cap);
    const std::string trimmed = TrimBlanks(value);
    if (SaneKey(key) && !HasBreakOrNul(value) && RoundTrips(key) && RoundTrips(value) &&
        Cp932(trimmed).size() <= 255 && !(withWidth && keyIsWidth)) {
      CHECK(nv::launcher::ReadIniString(nv::launcher::kSection, key, file) == trimmed);
    }
    if (SaneKey(key) && !HasBreakOrNul(value)) {
      if (!nv::profile::NamesEqual(Cp932(*kKeys[other]), Cp932(key)) &&
          !(withWidth && kKeys[other] == &nv::launcher::kKeyWidth)) {
        CHECK(nv::launcher::ReadIniString(nv::launcher::kSection, *kKeys[other], file) == before);
      }
    }
  } else {
    const std::string cut = nv::launcher::rt::Left(key, 128);
    CHECK(big || !nv::Utf8ToCp932(cut) || !nv::Utf8ToCp932(value) || HasBreakOrNul(cut) ||
          HasBreakOrNul(value) || (expected && expected->size() > cap));
    CHECK(!expected || breaks || expected->size() > cap);  // refused only on those grounds
    if (none) {
      CHECK(access(path.c_str(), F_OK) != 0);
    } else {
      CHECK(Slurp(path) == contents);
    }
  }
  CHECK(Entries(folder).size() == entries + (none && ok ? 1 : 0));  // nothing left beside it

  // --- LoadSettings ---
  // The music path the loader will test is ours: the file's own could name
  // anything on this machine.
  std::string now = Slurp(path);
  if (now.size() <= nv::profile::kMaxFileBytes) {
    now = nv::profile::SetValue(now, "Section", Cp932(nv::launcher::kKeyBgmFile), Cp932(music));
    Spit(path, now);
  }
  nv::launcher::BillCount = nv::launcher::BgmMode = nv::launcher::BgmRepeatTrack = 0;
  nv::launcher::BgmFile.clear();
  nv::launcher::BgmFolder.clear();
  nv::launcher::LoadSettings();
  CHECK(Slurp(path) == now);
  CHECK(nv::launcher::BgmFile.empty() || nv::launcher::BgmFile == music);
  CHECK(nv::launcher::BgmFile.empty() == (!(mode & 2) || now.size() > nv::profile::kMaxFileBytes));
  CHECK(nv::launcher::BgmMode != 2 || !nv::launcher::BgmFile.empty());
  CHECK(nv::launcher::BgmFolder ==
        (nv::launcher::BgmFile.empty() ? nv::launcher::AppPath() : folder));
  if (nv::launcher::ReadIniString(nv::launcher::kSection, nv::launcher::kKeyNum, file).empty())
    CHECK(nv::launcher::BillCount == 2000);

  unlink(path.c_str());
  unlink(music.c_str());
  return 0;
}
