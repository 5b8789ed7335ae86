#pragma once
// The settings dialog's captions, titles and messages: English sources,
// shown through Translate (launcher/core/texts.h). The window's caption
// "■Nivorelle■" (what the single-instance check looks for), the message
// boxes' title and the credit line are names and stay as they are.
#include "launcher/core/texts.h"

namespace nv::launcher::dialog::texts {

//: Frame of the music choice.
inline constexpr Text kMusicFrame = NV_TEXT("SettingsDialog", "Music");
//: Music choice 0: no music.
inline constexpr Text kNoMusic = NV_TEXT("SettingsDialog", "None");
//: Music choice 1: an audio CD (room for about 50 pixels).
inline constexpr Text kAudioCd = NV_TEXT("SettingsDialog", "CD");
//: Music choice 2: an MP3 or WAV file.
inline constexpr Text kMusicFile = NV_TEXT("SettingsDialog", "MP3, WAV");
//: Beside the box holding the CD track to repeat (about 70 pixels).
inline constexpr Text kRepeatTrack = NV_TEXT("SettingsDialog", "Repeat");
//: Frame of the bill count.
inline constexpr Text kCountFrame = NV_TEXT("SettingsDialog", "Number of notes");
//: The bill count: %1 is the number (100 to 5000), then its unit.
inline constexpr Text kCount = NV_TEXT("SettingsDialog", "%1 notes");
//: Below the count: it is the most shown at once. About 97 pixels; it may
//: wrap onto a second line where the face's lines are low enough (16 pixels).
inline constexpr Text kCountMeaning = NV_TEXT("SettingsDialog", "Max. at once");
//: Button: save the settings and close.
inline constexpr Text kSet = NV_TEXT("SettingsDialog", "OK");
//: Button: close without saving.
inline constexpr Text kCancel = NV_TEXT("SettingsDialog", "Cancel");
//: The file chooser's title.
inline constexpr Text kFileTitle = NV_TEXT("SettingsDialog", "Open File");
//: The file chooser's filter name (the patterns follow it).
inline constexpr Text kFileFilter = NV_TEXT("SettingsDialog", "Music files (MP3 WAV)");
//: First line of the message refusing a chosen file.
inline constexpr Text kFileRefused = NV_TEXT("SettingsDialog", "This file cannot be chosen.");
inline constexpr Text kFileNotStorable =
    NV_TEXT("SettingsDialog",
            "The file's folder or name holds characters the settings file cannot store "
            "(characters outside Shift_JIS).\n"
            "Rename the file or move it elsewhere, then choose it again.");
//: %1 is the greatest length, in bytes.
inline constexpr Text kFileTooLong =
    NV_TEXT("SettingsDialog",
            "The file's folder and name are too long for the settings file (at most %1 bytes).\n"
            "Move the file to a shorter folder, then choose it again.");
//: %1 is the settings file's path.
inline constexpr Text kSaveFailed = NV_TEXT("SettingsDialog",
                                            "The settings could not be saved.\n%1");

}  // namespace nv::launcher::dialog::texts
