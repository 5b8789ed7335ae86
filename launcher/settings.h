#pragma once
// Settings file and path helpers of the launcher, and its process-wide
// settings variables. Texts are QStrings inside the launcher; they become
// CP932 bytes only at the file.
#include <QString>
#include <cstdint>

#include "platform/contract.h"

namespace nv::launcher {

// The program's title: its application name and its message boxes' caption.
inline constexpr const char* kAppTitle = "Nivorelle";

// Process-wide settings, filled once by LoadSettings and changed only by the
// settings dialog. 0 and empty until then.
extern int16_t BillCount;
extern int16_t BgmMode;         // 0 none, 1 audio CD, 2 MP3 or WAV file
extern int16_t BgmRepeatTrack;  // CD track to repeat, 0 for none
extern QString BgmFile;
extern QString BgmFolder;

// Every settings variable back to 0 and empty, as before LoadSettings.
void ResetSettings();

// Names in the settings file.
inline const QString kSection = QString::fromLatin1(kSettingsSection);
inline const QString kKeyNum = QString::fromLatin1(kBillCountKey);
inline const QString kKeyBgmMode = QStringLiteral("BGM区分");
inline const QString kKeyBgmRepeat = QStringLiteral("BGMﾘﾋﾟｰﾄ");
inline const QString kKeyBgmFile = QStringLiteral("BGMﾌｧｲﾙ");
inline const QString kKeyWidth = QStringLiteral("Width");
inline const QString kKeyHeight = QStringLiteral("Height");

// A file in the hand-over folder, as Qt names it.
QString HandoverFilePath(const char* name);

// The settings file in the hand-over folder.
QString SettingsFilePath();

// The folder holding the launcher program, without a trailing separator.
QString AppPath();

// The renderer program beside the launcher.
QString RendererPath();

// Value of key, or empty text; at most 255 bytes of CP932. file is a
// filesystem path as Qt names it (QFile::encodeName gives its bytes).
QString ReadIniString(const QString& section, const QString& key, const QString& file);

// Stores value under key. Section and key names are cut to 128 characters.
// False when it could not be written, or when a text has no CP932 form or
// holds a line break (nothing is changed then).
bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& file);

// Fills the settings variables from SettingsFilePath().
void LoadSettings();
// Whether path (one trailing backslash removed) names a readable file;
// folders are not files.
bool FileExists(const QString& path);
// The folder part of path, without a trailing separator: C:\Music\a.mp3
// gives C:\Music, C:\a.mp3 and C:a.mp3 give C:, a.mp3 gives empty text.
// Linux paths are cut at '/' ("/a.mp3" gives "/").
QString FolderOfPath(const QString& path);

}  // namespace nv::launcher
