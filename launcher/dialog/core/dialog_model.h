#pragma once
// The settings dialog's behaviour without its controls: what they show at load and
// after a music choice, the file choice's checks and the confirm's writes.
// Both front ends copy a DialogView onto their own controls.
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_schema.h"

namespace nv::launcher::dialog {

inline constexpr int kCountMin = settings::kNum.low;  // HS_Num's range
inline constexpr int kCountMax = settings::kNum.high;
inline constexpr int kCountPage = 100;

struct DialogView {
  int chosenMusic = 0;                   // the music mark shown chosen; none outside 0..2
  bool repeatEnabled = false;            // the repeat track's box
  bool fileButtonEnabled = false;        // the file button
  std::string repeatText;                // the repeat track box's text
  std::vector<std::string> repeatItems;  // its list: "" then "1" to "30"
  std::string fileName;                  // the file name's label
  std::string countCaption;              // the count's label
  // The count bar's value when the stored count lies in its range; it
  // keeps 1000 otherwise.
  std::optional<int> countValue;
  std::string homePage;  // what a banner click opens
};

// From the settings variables (LoadSettings first).
DialogView LoadView();

// A press on choice i (0 none, 1 audio CD, 2 file): BgmMode and the view
// change; other values change nothing.
void ChooseMusic(DialogView& view, int i);

// The file chooser's answer: nullopt when taken (BgmFile, BgmFolder and
// view.fileName set), else the message that refuses it (nothing changes).
std::optional<std::string> TakeChosenFile(DialogView& view, const std::string& path);

// Confirm: writes the count, the music choice, the repeat track (from the
// box's text) and the file, in one replace of the settings file. nullopt
// when all was written, else the message saying it was not (the file is
// then as it was).
std::optional<std::string> Confirm(int count, const std::string& repeatText);

}  // namespace nv::launcher::dialog
