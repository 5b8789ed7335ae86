#include "launcher/dialog/core/dialog_model.h"

#include <string_view>

#include "launcher/core/forms_rt.h"
#include "launcher/core/settings.h"
#include "launcher/core/texts.h"
#include "launcher/dialog/core/dialog_logic.h"
#include "launcher/dialog/core/dialog_texts.h"

namespace nv::launcher::dialog {

namespace {

// The longest value the settings file gives back, in its code page's bytes.
constexpr size_t kMaxStoredPathBytes = 255;

// White space at either end, ASCII and the Unicode spaces (U+3000 among
// them) alike, as a hand-edited file may carry them.
std::string TrimSpace(std::string_view s) {
  static constexpr std::string_view kSpaces[] = {" ",      "\t",     "\n",     "\v",     "\f",
                                                 "\r",     "\u0085", "\u00A0", "\u1680", "\u2000",
                                                 "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
                                                 "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
                                                 "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view sp : kSpaces) {
      if (s.substr(0, sp.size()) == sp) {
        s.remove_prefix(sp.size());
        cut = true;
      }
      if (s.size() >= sp.size() && s.substr(s.size() - sp.size()) == sp) {
        s.remove_suffix(sp.size());
        cut = true;
      }
    }
  }
  return std::string(s);
}

void ShowChoice(DialogView& view, int chosen) {
  view.chosenMusic = chosen;
  view.repeatEnabled = chosen == 1;
  view.fileButtonEnabled = chosen == 2;
}

}  // namespace

DialogView LoadView() {
  DialogView view;
  // The music choice as stored: its mark, and the track box for a CD or the
  // file button for a file.
  ShowChoice(view, BgmMode);
  // The repeat track's text and the list of tracks (none, 1 to 30).
  view.repeatText = rt::FormatHash(BgmRepeatTrack);
  for (int n = 0; n <= 30; ++n) view.repeatItems.push_back(rt::FormatHash(n));
  view.fileName = BgmFile;
  // The scroll bar refuses a value outside its range.
  view.countCaption = CountCaption(BillCount);
  if (BillCount >= kCountMin && BillCount <= kCountMax) view.countValue = BillCount;

  view.homePage = TrimSpace(ReadIniString(kSection, kKeyHomePage, SettingsFilePath()));
  if (!IsWebAddress(view.homePage)) view.homePage = kDefaultHomePage;
  return view;
}

void ChooseMusic(DialogView& view, int i) {
  if (i < 0 || i > 2) return;
  BgmMode = int16_t(i);
  ShowChoice(view, i);
}

std::optional<std::string> TakeChosenFile(DialogView& view, const std::string& path) {
  const std::optional<std::string> stored = StorablePath(path);
  std::string why;
  if (!stored) {
    why = Translate(texts::kFileNotStorable);
  } else if (stored->size() > kMaxStoredPathBytes) {
    // The settings reader takes back no more than this, so a longer path
    // would come back cut and the file would be forgotten.
    why = Arg(Translate(texts::kFileTooLong), std::to_string(kMaxStoredPathBytes));
  }
  if (!why.empty()) return Translate(texts::kFileRefused) + "\n" + why + "\n\n" + path;
  BgmFile = path;
  view.fileName = BgmFile;
  BgmFolder = FolderOfPath(BgmFile);
  return std::nullopt;
}

std::optional<std::string> Confirm(int count, const std::string& repeatText) {
  const std::string file = SettingsFilePath();
  BgmRepeatTrack = RepeatTrackFromText(repeatText);
  // One replace of the file: all four keys are saved, or none is.
  const bool ok = WriteIniStrings(kSection,
                                  {{kKeyNum, rt::Str(count)},
                                   {kKeyBgmMode, rt::Str(BgmMode)},
                                   {kKeyBgmRepeat, rt::Str(BgmRepeatTrack)},
                                   {kKeyBgmFile, BgmFile}},
                                  file);
  if (ok) return std::nullopt;
  return Arg(Translate(texts::kSaveFailed), file);
}

}  // namespace nv::launcher::dialog
