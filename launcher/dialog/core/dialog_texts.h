#pragma once
// The settings dialog's captions, titles and messages: English sources,
// shown through Translate (launcher/core/texts.h). The window's caption
// "■Nivorelle■" (what the single-instance check looks for), the message
// boxes' title and the credit line are names and stay as they are.
#include "launcher/core/texts.h"

namespace nv::launcher::dialog::texts {

//: Frame of the music choice (Frame3).
inline constexpr Text kMusicFrame = NV_TEXT("Tavorine_P", "Music");
//: Music choice 0: no music.
inline constexpr Text kNoMusic = NV_TEXT("Tavorine_P", "None");
//: Music choice 1: an audio CD (room for about 50 pixels).
inline constexpr Text kAudioCd = NV_TEXT("Tavorine_P", "CD");
//: Music choice 2: an MP3 or WAV file.
inline constexpr Text kMusicFile = NV_TEXT("Tavorine_P", "MP3, WAV");
//: Beside the box holding the CD track to repeat (about 70 pixels).
inline constexpr Text kRepeatTrack = NV_TEXT("Tavorine_P", "Repeat");
//: Frame of the bill count (Frame2).
inline constexpr Text kCountFrame = NV_TEXT("Tavorine_P", "Number of notes");
//: The bill count: %1 is the number (100 to 5000), then its unit.
inline constexpr Text kCount = NV_TEXT("Tavorine_P", "%1 notes");
//: Below the count: it is the most shown at once. About 97 pixels; it may
//: wrap onto a second line where the face's lines are low enough (16 pixels).
inline constexpr Text kCountMeaning = NV_TEXT("Tavorine_P", "Max. at once");
//: Button: save the settings and close.
inline constexpr Text kSet = NV_TEXT("Tavorine_P", "OK");
//: Button: close without saving.
inline constexpr Text kCancel = NV_TEXT("Tavorine_P", "Cancel");
//: The file chooser's title.
inline constexpr Text kFileTitle = NV_TEXT("Tavorine_P", "Open File");
//: The file chooser's filter name (the patterns follow it).
inline constexpr Text kFileFilter = NV_TEXT("Tavorine_P", "Music files (MP3 WAV)");
//: First line of the message refusing a chosen file.
inline constexpr Text kFileRefused = NV_TEXT("Tavorine_P", "This file cannot be chosen.");
inline constexpr Text kFileNotStorable =
    NV_TEXT("Tavorine_P",
            "The file's folder or name holds characters the settings file cannot store "
            "(characters outside Shift_JIS).\n"
            "Rename the file or move it elsewhere, then choose it again.");
//: %1 is the greatest length, in bytes.
inline constexpr Text kFileTooLong =
    NV_TEXT("Tavorine_P",
            "The file's folder and name are too long for the settings file (at most %1 bytes).\n"
            "Move the file to a shorter folder, then choose it again.");
//: %1 is the settings file's path.
inline constexpr Text kSaveFailed = NV_TEXT("Tavorine_P", "The settings could not be saved.\n%1");

}  // namespace nv::launcher::dialog::texts
