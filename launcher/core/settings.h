#pragma once
// Settings file and path helpers of the launcher, and its process-wide
// settings variables. Texts are UTF-8 inside the launcher; they become CP932
// bytes only at the file, and paths become the system's names only at the
// system's file functions.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "platform/settings_schema.h"

namespace nv::launcher {

// The program's title: its application name and its message boxes' caption.
inline constexpr const char* kAppTitle = "Nivorelle";

// Process-wide settings, filled once by LoadSettings and changed only by the
// settings dialog. 0 and empty until then.
extern int16_t BillCount;
extern int16_t BgmMode;         // 0 none, 1 audio CD, 2 MP3 or WAV file
extern int16_t BgmRepeatTrack;  // CD track to repeat, 0 for none
extern std::string BgmFile;
extern std::string BgmFolder;

// Every settings variable back to 0 and empty, as before LoadSettings.
void ResetSettings();

// The launcher's names of the settings file's keys, in UTF-8.
inline const std::string kSection = settings::kSection;
inline const std::string kKeyNum = settings::kNum.utf8;
inline const std::string kKeyBgmMode = settings::kBgmMode.utf8;
inline const std::string kKeyBgmRepeat = settings::kBgmRepeat.utf8;
inline const std::string kKeyBgmFile = settings::kBgmFile.utf8;
inline const std::string kKeyWidth = settings::kWidth.utf8;
inline const std::string kKeyHeight = settings::kHeight.utf8;

// A file in the hand-over folder.
std::string HandoverFilePath(const char* name);

// The settings file in the hand-over folder.
std::string SettingsFilePath();

// The folder holding the launcher program, without a trailing separator.
std::string AppPath();

// The renderer program beside the launcher.
std::string RendererPath();

// Value of key, or empty text; at most 255 bytes of CP932.
std::string ReadIniString(const std::string& section, const std::string& key,
                          const std::string& file);

// Stores value under key. Section and key names are cut to 128 characters.
// False when it could not be written, or when a text has no CP932 form or
// holds a line break (nothing is changed then).
bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file);

// One key of the settings file and its value.
struct IniEntry {
  std::string key;
  std::string value;
};

// Stores each value under its key in one replace of the file, with the
// bytes WriteIniString would leave for each in turn; refused as a whole
// (nothing is changed) on the grounds one of them would be.
bool WriteIniStrings(const std::string& section, const std::vector<IniEntry>& entries,
                     const std::string& file);

// Fills the settings variables from SettingsFilePath().
void LoadSettings();
// Whether path (one trailing backslash removed) names a readable file;
// folders are not files.
bool FileExists(const std::string& path);
// The folder part of path, without a trailing separator: C:\Music\a.mp3
// gives C:\Music, C:\a.mp3 and C:a.mp3 give C:, a.mp3 gives empty text.
// Linux paths are cut at '/' ("/a.mp3" gives "/").
std::string FolderOfPath(const std::string& path);

}  // namespace nv::launcher
