#pragma once
// The media-control command language: error codes and their texts, the
// tokenizer, the argument forms of each command and the disc time in
// tracks, minutes, seconds and frames. Pure functions; no device is
// touched here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nv::mci {

// Result codes. The numbers are the customary ones callers test for.
enum : uint32_t {
  kOk = 0,
  kErrUnrecognizedKeyword = 259,
  kErrUnrecognizedCommand = 261,
  kErrHardware = 262,
  kErrInvalidDeviceName = 263,
  kErrDeviceOpen = 265,
  kErrMissingCommandString = 267,
  kErrParamOverflow = 268,
  kErrMissingStringArgument = 269,
  kErrBadInteger = 270,
  kErrDriverInternal = 272,
  kErrMissingParameter = 273,
  kErrFileNotFound = 275,
  kErrDeviceNotReady = 276,
  kErrOutOfRange = 282,
  kErrDuplicateAlias = 289,
  kErrMissingDeviceName = 292,
  kErrBadTimeFormat = 293,
  kErrNoClosingQuote = 294,
  kErrDuplicateFlags = 295,
  kErrInvalidFile = 296,
  kErrDeviceNotInstalled = 306,
};

// The text for a code, or nullptr when the code has none.
const char* ErrorText(uint32_t code);

// Blank-separated words; a word starting with a double quote runs to the
// next double quote, both quotes removed. nullopt: no closing quote.
std::optional<std::vector<std::string>> Tokenize(std::string_view command);

// Case-blind ASCII comparison, as keywords and device names match.
bool Same(std::string_view a, std::string_view b);
std::string Lower(std::string_view s);

// --- Commands ---------------------------------------------------------------

struct OpenArgs {
  std::string name;   // "cdaudio", or the file of an MPEGVideo device
  std::string type;   // empty when not given
  std::string alias;  // empty when not given
};

struct PlayArgs {
  std::optional<std::string> from;
};

enum class StatusItem { Mode, CurrentTrack, NumberOfTracks, PositionTrack };

struct StatusArgs {
  StatusItem item = StatusItem::Mode;
  long track = 0;  // for "position track N"
};

// Parsed arguments after "VERB DEVICE"; an error code when they do not fit.
template <class T>
using Parsed = std::variant<T, uint32_t>;

Parsed<OpenArgs> ParseOpen(const std::vector<std::string>& words);  // words after "open"
Parsed<PlayArgs> ParsePlay(const std::vector<std::string>& args);
Parsed<StatusArgs> ParseStatus(const std::vector<std::string>& args);
// "time format tmsf", the only time format there is: kOk or the code.
uint32_t ParseSet(const std::vector<std::string>& args);
// stop and close take nothing after the device: kOk or the code.
uint32_t ParseNothingMore(const std::vector<std::string>& args);

// A signed decimal integer, the whole word.
std::optional<long> ParseInteger(std::string_view word);

// --- Time on a disc -------------------------------------------------------

inline constexpr int kFramesPerSecond = 75;  // CD sectors a second

// "tt:mm:ss:ff".
std::string FormatTmsf(int track, long framesIntoTrack);

// 1 to 4 colon-separated fields, leftmost first: "3" is track 3, "3:1" one
// minute into track 3. nullopt when malformed or a field is out of its
// range (track 1-99, minutes 0-99, seconds 0-59, frames 0-74).
struct Tmsf {
  int track = 0;
  long frames = 0;  // into the track
};
std::optional<Tmsf> ParseTmsf(std::string_view text);

}  // namespace nv::mci
