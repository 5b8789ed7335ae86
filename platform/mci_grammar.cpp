/*
 * Turns the text of a media command into typed values or a numeric error code, and converts disc
 * times between text and frame counts. Tokenize splits a command into words, and the Parse
 * functions that return Parsed walk such a word list from left to right, stopping at the first
 * word that does not fit. They share TakeFlag, which lets "wait" and "notify" stand between the
 * other words. The disc time half counts in frames, 75 to the second, and its two parsers share
 * one field splitter. No state is kept between calls.
 */
#include "platform/mci_grammar.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace nv::mci {

// The texts are string literals, so the pointer stays valid for the whole run and must not be
// freed. Success has a text as well; nullptr means an unlisted code, so test for it before using
// the result as a string.
const char* ErrorText(uint32_t code) {
  switch (code) {
    case kOk: return "The command was carried out.";
    case kErrInvalidDeviceId: return "The device identifier is not valid.";
    case kErrUnrecognizedKeyword: return "The command has a parameter this device does not know.";
    case kErrUnrecognizedCommand: return "The command is not known.";
    case kErrHardware: return "The audio hardware cannot be used. Check that a sound output is available.";
    case kErrInvalidDeviceName: return "No device of that name is open, or the name is not a device.";
    case kErrOutOfMemory: return "There is not enough memory for this command.";
    case kErrDeviceOpen: return "That device name is already in use. Give another alias.";
    case kErrCannotLoadDriver: return "The device driver could not be loaded.";
    case kErrMissingCommandString: return "The command string is empty.";
    case kErrParamOverflow: return "The reply does not fit into the buffer given.";
    case kErrMissingStringArgument: return "A text value is missing from the command.";
    case kErrBadInteger: return "A number in the command is not valid.";
    case kErrDriverInternal: return "The device driver failed.";
    case kErrMissingParameter: return "A required parameter is missing.";
    case kErrUnsupportedFunction: return "The device does not support this command.";
    case kErrFileNotFound: return "The file cannot be found.";
    case kErrDeviceNotReady: return "The device is not ready. Check that a disc is inserted.";
    case kErrInternal: return "An internal error occurred.";
    case kErrExtensionNotFound: return "No device type is known for this file name extension.";
    case kErrOutOfRange: return "A value is outside the range the device accepts.";
    case kErrFlagsNotCompatible: return "The parameters given cannot be used together.";
    case kErrDeviceTypeRequired: return "The device type must be named.";
    case kErrDuplicateAlias: return "The alias is already in use.";
    case kErrBadConstant: return "A value in the command is not one the device knows.";
    case kErrMissingDeviceName: return "The command does not name a device.";
    case kErrBadTimeFormat: return "The time format is not valid for this device.";
    case kErrNoClosingQuote: return "A double quote is not closed.";
    case kErrDuplicateFlags: return "A parameter is given twice.";
    case kErrInvalidFile: return "The file cannot be played: its format is not recognised.";
    case kErrExtraCharacters: return "The command has extra words at its end.";
    case kErrDeviceNotInstalled: return "The device is not installed.";
    default: return nullptr;
  }
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Folds A to Z only and ignores the locale, so keyword matching does not change with the user's
// language settings.
char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerChar(c);
  return out;
}

// A quote is special only where a word begins: inside a word it is an ordinary character. Text
// directly after a closing quote starts a new word, so "a b"c gives two words, a b and c. An empty
// pair of quotes gives an empty word, which the parsers therefore have to expect. An empty or
// blank command gives an empty list, not nullopt.
std::optional<std::vector<std::string>> Tokenize(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    if (IsBlank(s[i])) {
      ++i;
      continue;
    }
    if (s[i] == '"') {
      size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      words.emplace_back(s.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    size_t j = i;
    while (j < s.size() && !IsBlank(s[j])) ++j;
    words.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

// Digits may follow one optional sign. An empty word, a sign alone or any other character gives
// nullopt, so "12a" is refused as a whole and not read as 12.
std::optional<long> ParseInteger(std::string_view w) {
  if (w.empty() || w.size() > 18) return std::nullopt;
  size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
  if (i == w.size()) return std::nullopt;
  long v = 0;
  for (; i < w.size(); ++i) {
    if (w[i] < '0' || w[i] > '9') return std::nullopt;
    v = v * 10 + (w[i] - '0');
  }
  return w[0] == '-' ? -v : v;
}

namespace {

// Consumes "wait" / "notify" at args[i]; true when it was one.
bool TakeFlag(const std::vector<std::string>& args, size_t& i, Flags& f, uint32_t& err) {
  if (Same(args[i], "wait")) {
    if (f.wait) err = kErrDuplicateFlags;
    f.wait = true;
    ++i;
    return true;
  }
  if (Same(args[i], "notify")) {
    if (f.notify) err = kErrDuplicateFlags;
    f.notify = true;
    ++i;
    return true;
  }
  return false;
}

}  // namespace

Parsed<OpenArgs> ParseOpen(const std::vector<std::string>& w) {
  OpenArgs a;
  if (w.empty() || w[0].empty()) return kErrMissingDeviceName;
  // The first word is the name whatever it says, so "wait" in this place is a device name and not
  // a flag.
  a.name = w[0];
  uint32_t err = 0;
  for (size_t i = 1; i < w.size();) {
    if (TakeFlag(w, i, a.flags, err)) {
      if (err) return err;
      continue;
    }
    if (Same(w[i], "type") || Same(w[i], "alias")) {
      std::string& slot = Same(w[i], "type") ? a.type : a.alias;
      // An empty value has to be refused before the duplicate test, because an empty slot is what
      // marks the option as not yet given. The value itself is not compared with keywords: "alias
      // wait" sets the alias to wait.
      if (i + 1 >= w.size() || w[i + 1].empty()) return kErrMissingStringArgument;
      if (!slot.empty()) return kErrDuplicateFlags;
      slot = w[i + 1];
      i += 2;
      continue;
    }
    if (Same(w[i], "shareable")) {
      a.shareable = true;
      ++i;
      continue;
    }
    return kErrUnrecognizedKeyword;
  }
  return a;
}

Parsed<PlayArgs> ParsePlay(const std::vector<std::string>& w) {
  PlayArgs a;
  uint32_t err = 0;
  for (size_t i = 0; i < w.size();) {
    if (TakeFlag(w, i, a.flags, err)) {
      if (err) return err;
      continue;
    }
    if (Same(w[i], "from") || Same(w[i], "to")) {
      auto& slot = Same(w[i], "from") ? a.from : a.to;
      if (i + 1 >= w.size()) return kErrMissingParameter;
      if (slot) return kErrDuplicateFlags;
      // The position stays text here; whether it is a valid time is not checked at this stage.
      slot = w[i + 1];
      i += 2;
      continue;
    }
    return kErrUnrecognizedKeyword;
  }
  return a;
}

Parsed<StatusArgs> ParseStatus(const std::vector<std::string>& w) {
  StatusArgs a;
  std::vector<std::string> rest;
  uint32_t err = 0;
  for (size_t i = 0; i < w.size();) {
    if (TakeFlag(w, i, a.flags, err)) {
      if (err) return err;
      continue;
    }
    // Flags are taken out first, so "position wait track 3" is matched below as "position track
    // 3".
    rest.push_back(w[i++]);
  }
  if (rest.empty()) return kErrMissingParameter;
  // Matches a prefix only: words left over after the match are caught by the comparison of used
  // with rest.size() at the end.
  auto is = [&](std::initializer_list<const char*> words) {
    if (rest.size() < words.size()) return false;
    size_t k = 0;
    for (const char* x : words)
      if (!Same(rest[k++], x)) return false;
    return true;
  };
  size_t used = 0;
  // Returns 0 on success. The number is only checked to be an integer; zero and negative tracks
  // pass through.
  auto trackItem = [&](StatusItem item) -> uint32_t {
    // "position track N" / "length track N"
    if (rest.size() < 3) return kErrMissingParameter;
    auto n = ParseInteger(rest[2]);
    if (!n) return kErrBadInteger;
    a.item = item;
    a.track = *n;
    used = 3;
    return 0;
  };
  // The longer forms must be tested before plain "position" and "length". Otherwise "position
  // track 3" would match the single word, leave used at 1 and be refused.
  if (is({"position", "track"})) {
    if (uint32_t e = trackItem(StatusItem::PositionTrack)) return e;
  } else if (is({"length", "track"})) {
    if (uint32_t e = trackItem(StatusItem::LengthTrack)) return e;
  } else if (is({"current", "track"})) {
    a.item = StatusItem::CurrentTrack, used = 2;
  } else if (is({"number", "of", "tracks"})) {
    a.item = StatusItem::NumberOfTracks, used = 3;
  } else if (is({"media", "present"})) {
    a.item = StatusItem::MediaPresent, used = 2;
  } else if (is({"time", "format"})) {
    a.item = StatusItem::TimeFormat, used = 2;
  } else if (is({"mode"})) {
    a.item = StatusItem::Mode, used = 1;
  } else if (is({"position"})) {
    a.item = StatusItem::Position, used = 1;
  } else if (is({"length"})) {
    a.item = StatusItem::Length, used = 1;
  } else if (is({"ready"})) {
    a.item = StatusItem::Ready, used = 1;
  } else {
    return kErrUnrecognizedKeyword;
  }
  if (used != rest.size()) return kErrUnrecognizedKeyword;
  return a;
}

Parsed<SetArgs> ParseSet(const std::vector<std::string>& w) {
  SetArgs a;
  uint32_t err = 0;
  for (size_t i = 0; i < w.size();) {
    if (TakeFlag(w, i, a.flags, err)) {
      if (err) return err;
      continue;
    }
    // Both words are needed to enter this branch; "time" alone ends as an unrecognized keyword.
    // The word after them is always read as the format, so "time format wait" gives
    // kErrBadTimeFormat.
    if (i + 1 < w.size() && Same(w[i], "time") && Same(w[i + 1], "format")) {
      if (i + 2 >= w.size()) return kErrMissingParameter;
      if (a.timeFormat) return kErrDuplicateFlags;
      const std::string& f = w[i + 2];
      if (Same(f, "tmsf"))
        a.timeFormat = TimeFormat::Tmsf;
      else if (Same(f, "msf"))
        a.timeFormat = TimeFormat::Msf;
      else if (Same(f, "milliseconds") || Same(f, "ms"))
        a.timeFormat = TimeFormat::Milliseconds;
      else
        return kErrBadTimeFormat;
      i += 3;
      continue;
    }
    return kErrUnrecognizedKeyword;
  }
  // Reached with no format when the list is empty or holds flags alone.
  if (!a.timeFormat) return kErrMissingParameter;
  return a;
}

Parsed<SimpleArgs> ParseSimple(const std::vector<std::string>& w) {
  SimpleArgs a;
  uint32_t err = 0;
  for (size_t i = 0; i < w.size();) {
    if (TakeFlag(w, i, a.flags, err)) {
      if (err) return err;
      continue;
    }
    return kErrUnrecognizedKeyword;
  }
  return a;
}

// --- Disc time ----------------------------------------------------------------

std::string FormatMsf(long frames) {
  if (frames < 0) frames = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", frames / (60 * kFramesPerSecond),
                (frames / kFramesPerSecond) % 60, frames % kFramesPerSecond);
  return buf;
}

std::string FormatTmsf(int track, long frames) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%s", track, FormatMsf(frames).c_str());
  return buf;
}

namespace {

// Up to maxFields colon-separated decimal fields, each 1 to 3 digits.
std::optional<std::vector<int>> ColonFields(std::string_view t, size_t maxFields) {
  std::vector<int> f;
  size_t i = 0;
  while (true) {
    size_t j = t.find(':', i);
    std::string_view part = t.substr(i, j == std::string_view::npos ? t.npos : j - i);
    if (part.empty() || part.size() > 3) return std::nullopt;
    int v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    f.push_back(v);
    if (f.size() > maxFields) return std::nullopt;
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return f;
}

}  // namespace

std::optional<Tmsf> ParseTmsf(std::string_view text) {
  auto f = ColonFields(text, 4);
  if (!f) return std::nullopt;
  // Fields left out on the right count as zero: "3:1" becomes 3, 1, 0, 0, which is track 3 and 60
  // * 75 = 4500 frames.
  f->resize(4, 0);
  int t = (*f)[0], m = (*f)[1], s = (*f)[2], fr = (*f)[3];
  if (t < 1 || t > 99 || m > 99 || s > 59 || fr >= kFramesPerSecond) return std::nullopt;
  return Tmsf{t, (long(m) * 60 + s) * kFramesPerSecond + fr};
}

// The leftmost field is minutes here, so "3" means 13500 frames, where ParseTmsf reads it as track
// 3. "02:13:25" gives (2 * 60 + 13) * 75 + 25 = 10000, the reverse of FormatMsf.
std::optional<long> ParseMsf(std::string_view text) {
  auto f = ColonFields(text, 3);
  if (!f) return std::nullopt;
  f->resize(3, 0);
  int m = (*f)[0], s = (*f)[1], fr = (*f)[2];
  if (m > 99 || s > 59 || fr >= kFramesPerSecond) return std::nullopt;
  return (long(m) * 60 + s) * kFramesPerSecond + fr;
}

}  // namespace nv::mci
