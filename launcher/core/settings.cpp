#include "launcher/core/settings.h"

#include <optional>
#include <string_view>
#include <vector>

#include "launcher/core/forms_rt.h"
#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/program_path.h"
#include "platform/safe_open.h"

namespace nv::launcher {

int16_t BillCount = 0;
int16_t BgmMode = 0;
int16_t BgmRepeatTrack = 0;
std::string BgmFile;
std::string BgmFolder;

namespace {

constexpr size_t kNameChars = 128;
constexpr size_t kValueBytes = 255;

// The first maxBytes bytes, less a lead byte whose partner was cut off.
std::string CutCp932(std::string s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  size_t i = 0;
  while (i < maxBytes) {
    size_t step = IsLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + step > maxBytes) break;
    i += step;
  }
  s.resize(i);
  return s;
}

// One settings number: the whole text a number, fraction dropped toward
// negative infinity, and it must fit 16 bits; nullopt leaves the variable.
std::optional<int16_t> SettingNumber(const std::string& text) {
  auto n = rt::ToNumber(text);
  if (!n) return std::nullopt;
  return rt::CInt(rt::Int(*n));
}

bool EndsWith(std::string_view s, char c) { return !s.empty() && s.back() == c; }

}  // namespace

void ResetSettings() {
  BillCount = 0;
  BgmMode = 0;
  BgmRepeatTrack = 0;
  BgmFile.clear();
  BgmFolder.clear();
}

std::string HandoverFilePath(const char* name) { return FromFileSystemName(HandoverPath(name)); }

std::string SettingsFilePath() { return HandoverFilePath(kSettingsFileName); }

std::string AppPath() { return ProgramFolder(); }

std::string RendererPath() { return AppPath() + kPathSeparator + kRendererFileName; }

std::string ReadIniString(const std::string& section, const std::string& key,
                          const std::string& file) {
  auto sec = Utf8ToCp932(section);
  auto k = Utf8ToCp932(key);
  if (!sec || !k) return std::string();  // no such name can be in the file
  std::string value = profile::GetString(*sec, *k, "", FileSystemName(file), std::string::npos);
  return Cp932ToUtf8(CutCp932(std::move(value), kValueBytes));
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file) {
  return WriteIniStrings(section, {{key, value}}, file);
}

bool WriteIniStrings(const std::string& section, const std::vector<IniEntry>& entries,
                     const std::string& file) {
  auto sec = Utf8ToCp932(rt::Left(section, kNameChars));
  if (!sec) return false;
  std::vector<std::string> bytes;  // key, value, key, value...
  for (const IniEntry& e : entries) {
    auto k = Utf8ToCp932(rt::Left(e.key, kNameChars));
    auto v = Utf8ToCp932(e.value);
    if (!k || !v) return false;
    bytes.push_back(std::move(*k));
    bytes.push_back(std::move(*v));
  }
  const std::string name = FileSystemName(file);
  if (name.empty()) return false;
  std::vector<profile::KeyValue> texts;
  for (size_t i = 0; i < bytes.size(); i += 2) texts.push_back({bytes[i], bytes[i + 1]});
  return profile::WriteStrings(*sec, texts, name);
}

bool FileExists(const std::string& path) {
  std::string p = path;
  if (EndsWith(p, '\\')) p.pop_back();
  if (p.empty()) return false;
  const std::string name = FileSystemName(p);
  // A FIFO or a device is no file: the music players would block on it.
  return !name.empty() && IsReadable(name);
}

std::string FolderOfPath(const std::string& path) {
  // Byte for byte is safe: ':', '\' and '/' never occur inside a UTF-8
  // sequence.
  size_t cut = std::string::npos;
  if (!path.empty() && path[0] == '/') {
    // A Linux path: '\' and ':' are ordinary characters in its names.
    cut = path.rfind('/');
    if (cut == 0) return "/";
  } else {
    for (size_t i = 0; i < path.size(); ++i) {
      if (path[i] == ':' || path[i] == '\\' || path[i] == '/') cut = i;
    }
  }
  std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  if (EndsWith(folder, '\\') || EndsWith(folder, '/')) folder.pop_back();
  return folder;
}

void LoadSettings() {
  const std::string file = SettingsFilePath();

  std::string text = ReadIniString(kSection, kKeyNum, file);
  if (text.empty()) {
    BillCount = settings::kNum.absent;
  } else if (auto n = SettingNumber(text)) {
    BillCount = *n;
  }

  text = ReadIniString(kSection, kKeyBgmMode, file);
  if (text.empty()) {
    BgmMode = settings::kBgmMode.absent;
  } else if (auto n = SettingNumber(text)) {
    BgmMode = *n;
  }

  text = ReadIniString(kSection, kKeyBgmRepeat, file);
  if (text.empty()) {
    BgmRepeatTrack = settings::kBgmRepeat.absent;
  } else if (auto n = SettingNumber(text)) {
    BgmRepeatTrack = *n;
  }

  text = ReadIniString(kSection, kKeyBgmFile, file);
  if (text.empty() || !FileExists(text)) {
    BgmFile.clear();
    if (BgmMode == 2) BgmMode = 0;  // an audio CD needs no file
  } else {
    BgmFile = text;
  }

  BgmFolder = BgmFile.empty() ? AppPath() : FolderOfPath(BgmFile);
}

}  // namespace nv::launcher
