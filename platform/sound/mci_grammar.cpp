/*
 * Turns command strings into words and words into checked arguments, and disc times into text and
 * back. Tokenize comes first, then the parser for the verb: ParseOpen gets the device name too,
 * the other command parsers just what follows it. A command parser reports an error code that the
 * caller can pass on unchanged. Nothing here keeps state between calls, and whether a track or
 * start exists on the device is left to the callers.
 */
#include "platform/sound/mci_grammar.h"

#include <cstdio>

namespace nv::mci {

// nullptr for an unknown code is what MciGetErrorString turns into false.
const char* ErrorText(uint32_t code) {
  switch (code) {
    case kOk: return "The command was carried out.";
    case kErrUnrecognizedKeyword: return "The command has a parameter this device does not know.";
    case kErrUnrecognizedCommand: return "The command is not known.";
    case kErrHardware:
      return "The audio hardware cannot be used. Check that a sound output is available.";
    case kErrInvalidDeviceName:
      return "No device of that name is open, or the name is not a device.";
    case kErrDeviceOpen: return "That device name is already in use. Give another alias.";
    case kErrMissingCommandString: return "The command string is empty.";
    case kErrParamOverflow: return "The reply does not fit into the buffer given.";
    case kErrMissingStringArgument: return "A text value is missing from the command.";
    case kErrBadInteger: return "A number in the command is not valid.";
    case kErrDriverInternal: return "The device driver failed.";
    case kErrMissingParameter: return "A required parameter is missing.";
    case kErrFileNotFound: return "The file cannot be found.";
    case kErrDeviceNotReady: return "The device is not ready. Check that a disc is inserted.";
    case kErrOutOfRange: return "A value is outside the range the device accepts.";
    case kErrDuplicateAlias: return "The alias is already in use.";
    case kErrMissingDeviceName: return "The command does not name a device.";
    case kErrBadTimeFormat: return "The time format is not valid for this device.";
    case kErrNoClosingQuote: return "A double quote is not closed.";
    case kErrDuplicateFlags: return "A parameter is given twice.";
    case kErrInvalidFile: return "The file cannot be played: its format is not recognised.";
    case kErrDeviceNotInstalled: return "The device is not installed.";
    default: return nullptr;
  }
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// ASCII letters only, whatever the locale.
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

// An empty or blank string gives an empty list; nullopt means an unclosed quote and nothing else.
std::optional<std::vector<std::string>> Tokenize(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    if (IsBlank(s[i])) {
      ++i;
      continue;
    }
    // Quotes count only at the start of a word: "a b"c gives two words, a b and c, while a"b stays
    // one. A pair of quotes with nothing between gives an empty word, which stays in the list.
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

std::optional<long> ParseInteger(std::string_view w) {
  // At most 18 characters keep the value below 10 to the 18th, which a 64-bit long holds.
  if (w.empty() || w.size() > 18) return std::nullopt;
  size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
  // A sign alone is no number.
  if (i == w.size()) return std::nullopt;
  long v = 0;
  for (; i < w.size(); ++i) {
    if (w[i] < '0' || w[i] > '9') return std::nullopt;
    v = v * 10 + (w[i] - '0');
  }
  return w[0] == '-' ? -v : v;
}


Parsed<OpenArgs> ParseOpen(const std::vector<std::string>& w) {
  OpenArgs a;
  if (w.empty() || w[0].empty()) return kErrMissingDeviceName;
  a.name = w[0];
  for (size_t i = 1; i < w.size(); i += 2) {
    if (!Same(w[i], "type") && !Same(w[i], "alias")) return kErrUnrecognizedKeyword;
    std::string& slot = Same(w[i], "type") ? a.type : a.alias;
    // Empty values are refused here, so a filled slot below can only mean a keyword given twice.
    if (i + 1 >= w.size() || w[i + 1].empty()) return kErrMissingStringArgument;
    if (!slot.empty()) return kErrDuplicateFlags;
    slot = w[i + 1];
  }
  return a;
}

Parsed<PlayArgs> ParsePlay(const std::vector<std::string>& w) {
  PlayArgs a;
  for (size_t i = 0; i < w.size(); i += 2) {
    if (!Same(w[i], "from")) return kErrUnrecognizedKeyword;
    if (i + 1 >= w.size()) return kErrMissingParameter;
    if (a.from) return kErrDuplicateFlags;
    // Kept as text, since a file reads it as milliseconds and a CD as TMSF.
    a.from = w[i + 1];
  }
  return a;
}

Parsed<StatusArgs> ParseStatus(const std::vector<std::string>& w) {
  StatusArgs a;
  if (w.empty()) return kErrMissingParameter;
  // Matches the leading words only; used then records how many belong to the item.
  auto is = [&](std::initializer_list<const char*> words) {
    if (w.size() < words.size()) return false;
    size_t k = 0;
    for (const char* x : words)
      if (!Same(w[k++], x)) return false;
    return true;
  };
  size_t used = 0;
  if (is({"position", "track"})) {
    if (w.size() < 3) return kErrMissingParameter;
    auto n = ParseInteger(w[2]);
    if (!n) return kErrBadInteger;
    // Whether the disc has this track is for the device to say.
    a.item = StatusItem::PositionTrack, a.track = *n, used = 3;
  } else if (is({"current", "track"})) {
    a.item = StatusItem::CurrentTrack, used = 2;
  } else if (is({"number", "of", "tracks"})) {
    a.item = StatusItem::NumberOfTracks, used = 3;
  } else if (is({"mode"})) {
    a.item = StatusItem::Mode, used = 1;
  } else {
    return kErrUnrecognizedKeyword;
  }
  // "mode now" uses one word of two and is refused.
  if (used != w.size()) return kErrUnrecognizedKeyword;
  return a;
}

uint32_t ParseSet(const std::vector<std::string>& w) {
  bool given = false;
  // Words come in threes. A second time format is a duplicate even when its value is unknown, as
  // that test comes first.
  for (size_t i = 0; i < w.size(); i += 3) {
    if (i + 1 >= w.size() || !Same(w[i], "time") || !Same(w[i + 1], "format"))
      return kErrUnrecognizedKeyword;
    if (i + 2 >= w.size()) return kErrMissingParameter;
    if (given) return kErrDuplicateFlags;
    if (!Same(w[i + 2], "tmsf")) return kErrBadTimeFormat;
    given = true;
  }
  return given ? kOk : kErrMissingParameter;
}

uint32_t ParseNothingMore(const std::vector<std::string>& w) {
  return w.empty() ? kOk : kErrUnrecognizedKeyword;
}

// --- Disc time ----------------------------------------------------------------

std::string FormatTmsf(int track, long frames) {
  if (frames < 0) frames = 0;
  char buf[48];
  // At 75 frames a second, track 2 and 4575 frames give 02:01:01:00.
  std::snprintf(buf, sizeof buf, "%02d:%02ld:%02ld:%02ld", track, frames / (60 * kFramesPerSecond),
                (frames / kFramesPerSecond) % 60, frames % kFramesPerSecond);
  return buf;
}

std::optional<Tmsf> ParseTmsf(std::string_view text) {
  // Parts left out stay 0, so "3" is the start of track 3.
  int f[4] = {};
  size_t n = 0, i = 0;
  while (true) {
    const size_t j = text.find(':', i);
    const std::string_view part = text.substr(i, j == std::string_view::npos ? text.npos : j - i);
    // Refuses a fifth part and an empty one, as after a trailing colon; three digits at most keep
    // the int from overflowing.
    if (n == 4 || part.empty() || part.size() > 3) return std::nullopt;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      f[n] = f[n] * 10 + (c - '0');
    }
    ++n;
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  const int t = f[0], m = f[1], s = f[2], fr = f[3];
  if (t < 1 || t > 99 || m > 99 || s > 59 || fr >= kFramesPerSecond) return std::nullopt;
  // 03:01:02:10 gives track 3 and, at 75 frames a second, 62 * 75 + 10 = 4660 frames from the
  // track's start.
  return Tmsf{t, (long(m) * 60 + s) * kFramesPerSecond + fr};
}

}  // namespace nv::mci
