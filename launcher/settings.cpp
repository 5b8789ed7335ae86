#include "launcher/settings.h"

#include <QFile>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "launcher/forms_rt.h"
#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/safe_open.h"

namespace nv::launcher {

int16_t BillCount = 0;
int16_t BgmMode = 0;
int16_t BgmRepeatTrack = 0;
QString BgmFile;
QString BgmFolder;

namespace {

constexpr qsizetype kNameChars = 128;
constexpr size_t kValueBytes = 255;

std::optional<std::string> ToCp932(const QString& text) {
  return Utf8ToCp932(text.toUtf8().toStdString());
}

QString FromCp932(std::string_view bytes) {
  return QString::fromStdString(Cp932ToUtf8(bytes));
}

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

std::string FsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// One settings number: the whole text a number, fraction dropped toward
// negative infinity, and it must fit 16 bits; nullopt leaves the variable.
std::optional<int16_t> SettingNumber(const QString& text) {
  auto n = rt::ToNumber(text);
  if (!n) return std::nullopt;
  return rt::CInt(rt::Int(*n));
}

}  // namespace

void ResetSettings() {
  BillCount = 0;
  BgmMode = 0;
  BgmRepeatTrack = 0;
  BgmFile.clear();
  BgmFolder.clear();
}

QString HandoverFilePath(const char* name) {
  return QFile::decodeName(QByteArray::fromStdString(HandoverPath(name)));
}

QString SettingsFilePath() { return HandoverFilePath(kSettingsFileName); }

QString AppPath() {
  // Independent of a QApplication, so the helpers work before one exists.
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return QString();
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return QString();
  return QFile::decodeName(QByteArray::fromStdString(slash == 0 ? "/" : exe.substr(0, slash)));
}

QString RendererPath() { return AppPath() + u'/' + QLatin1String(kRendererFileName); }

QString ReadIniString(const QString& section, const QString& key, const QString& file) {
  auto sec = ToCp932(section);
  auto k = ToCp932(key);
  if (!sec || !k) return QString();  // no such name can be in the file
  std::string value = profile::GetString(*sec, *k, "", FsPath(file), std::string::npos);
  return FromCp932(CutCp932(std::move(value), kValueBytes));
}

bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& file) {
  auto sec = ToCp932(section.left(kNameChars));
  auto k = ToCp932(key.left(kNameChars));
  auto v = ToCp932(value);
  if (!sec || !k || !v) return false;
  return profile::WriteString(*sec, *k, *v, FsPath(file));
}

bool FileExists(const QString& path) {
  QString p = path;
  if (p.endsWith(u'\\')) p.chop(1);
  if (p.isEmpty()) return false;
  // A FIFO or a device is no file: the music players would block on it.
  return IsReadable(FsPath(p));
}

QString FolderOfPath(const QString& path) {
  qsizetype cut = -1;
  if (path.startsWith(u'/')) {
    // A Linux path: '\' and ':' are ordinary characters in its names.
    cut = path.lastIndexOf(u'/');
    if (cut == 0) return QStringLiteral("/");
  } else {
    for (qsizetype i = 0; i < path.size(); ++i) {
      if (path[i] == u':' || path[i] == u'\\' || path[i] == u'/') cut = i;
    }
  }
  QString folder = path.left(cut + 1);
  if (folder.endsWith(u'\\') || folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

void LoadSettings() {
  const QString file = SettingsFilePath();

  QString text = ReadIniString(kSection, kKeyNum, file);
  if (text.isEmpty()) {
    BillCount = 2000;
  } else if (auto n = SettingNumber(text)) {
    BillCount = *n;
  }

  text = ReadIniString(kSection, kKeyBgmMode, file);
  if (text.isEmpty()) {
    BgmMode = 0;
  } else if (auto n = SettingNumber(text)) {
    BgmMode = *n;
  }

  text = ReadIniString(kSection, kKeyBgmRepeat, file);
  if (text.isEmpty()) {
    BgmRepeatTrack = 0;
  } else if (auto n = SettingNumber(text)) {
    BgmRepeatTrack = *n;
  }

  text = ReadIniString(kSection, kKeyBgmFile, file);
  if (text.isEmpty() || !FileExists(text)) {
    BgmFile.clear();
    if (BgmMode == 2) BgmMode = 0;  // an audio CD needs no file
  } else {
    BgmFile = text;
  }

  BgmFolder = BgmFile.isEmpty() ? AppPath() : FolderOfPath(BgmFile);
}

}  // namespace nv::launcher
