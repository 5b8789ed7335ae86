#pragma once
// Every key of the settings file, once: its name as the file holds it
// (Shift_JIS bytes) and as the launcher's UTF-8 texts hold it, its section,
// the values it takes, what a reader takes when it is absent, and what it
// means. The launcher, the dialog, the renderer and the CD device read
// their keys from here; the usage texts and the man page are checked
// against it by tests.
#include <climits>
#include <span>
#include <string_view>

namespace nv::settings {

// The one section of the file.
inline constexpr const char* kSection = "Section";

enum class Kind { Number, Text };

// Who reads a key (a bit each); 0 for a key written and never read back.
enum Reader : unsigned {
  kLauncher = 1,  // the settings variables (and so the dialog)
  kDialog = 2,    // the dialog alone
  kRenderer = 4,
  kCd = 8,  // the CD device of the music
};

// A range without an upper end.
inline constexpr int kNoLimit = INT_MAX;

struct Key {
  const char* name;  // CP932 bytes, as in the file
  const char* utf8;  // the same name in UTF-8
  Kind kind;
  // Number: the values it is given (by the dialog, the command line or by
  // hand); a reader may take others, as it says.
  int low = 0;
  int high = 0;
  int absent = 0;                // Number: what a reader takes when it is absent
  const char* absentText = "";   // Text: the same ("" none)
  unsigned readers = 0;
  const char* meaning = "";
};

inline constexpr Key kNum{"Num", "Num", Kind::Number, 100, 5000, 2000, "", kLauncher | kRenderer,
                          "most banknotes on screen at once"};
inline constexpr Key kBgmMode{"BGM\x8B\xE6\x95\xAA", "BGM区分", Kind::Number, 0, 2, 0, "",
                              kLauncher, "music: 0 none, 1 audio CD, 2 the file in BGMﾌｧｲﾙ"};
inline constexpr Key kBgmRepeat{"BGM\xD8\xCB\xDF\xB0\xC4", "BGMﾘﾋﾟｰﾄ", Kind::Number, 0,
                                kNoLimit, 0, "", kLauncher,
                                "CD track to repeat, 0 to play the disc straight through"};
inline constexpr Key kBgmFile{"BGM\xCC\xA7\xB2\xD9", "BGMﾌｧｲﾙ", Kind::Text, 0, 0, 0, "",
                              kLauncher, "full path of an MP3 or WAV file"};
inline constexpr Key kWidth{"Width", "Width", Kind::Number, 0, kNoLimit, 0, "", 0,
                            "the primary monitor's width in pixels, written at every run"};
inline constexpr Key kHeight{"Height", "Height", Kind::Number, 0, kNoLimit, 0, "", 0,
                             "the primary monitor's height in pixels, written at every run"};
inline constexpr Key kCdDevice{"CDDevice", "CDDevice", Kind::Text, 0, 0, 0, "", kCd,
                               "by hand: the CD drive or a .cue image, else the default drive"};
inline constexpr Key kHomePage{"HomePage", "HomePage", Kind::Text, 0, 0, 0,
                               "https://nivorelle.example/", kDialog,
                               "by hand: the web address the dialog's banner opens"};
inline constexpr Key kAllMonitors{"AllMonitors", "AllMonitors", Kind::Number, 0, 1, 1, "",
                                  kRenderer, "1 the scene on every monitor, 0 the primary only"};
inline constexpr Key kKeepAspect{"KeepAspect", "KeepAspect", Kind::Number, 0, 1, 0, "", kRenderer,
                                 "0 the fixed 4:3 projection, 1 each monitor's own shape"};
// Absent (or negative): the primary monitor's refresh rate.
inline constexpr Key kMaxFps{"MaxFps", "MaxFps", Kind::Number, 0, kNoLimit, -1, "", kRenderer,
                             "by hand: frames a second at most, 0 unpaced"};

// Every key above, in the order the usage texts and the man page list them.
std::span<const Key* const> AllKeys();

}  // namespace nv::settings
