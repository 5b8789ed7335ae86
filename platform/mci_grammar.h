#pragma once
// The media-control command language: error codes and their texts, the
// tokenizer, the argument forms of each command and the time formats.
// Pure functions; no device is touched here.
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
  kErrInvalidDeviceId = 257,
  kErrUnrecognizedKeyword = 259,
  kErrUnrecognizedCommand = 261,
  kErrHardware = 262,
  kErrInvalidDeviceName = 263,
  kErrOutOfMemory = 264,
  kErrDeviceOpen = 265,
  kErrCannotLoadDriver = 266,
  kErrMissingCommandString = 267,
  kErrParamOverflow = 268,
  kErrMissingStringArgument = 269,
  kErrBadInteger = 270,
  kErrDriverInternal = 272,
  kErrMissingParameter = 273,
  kErrUnsupportedFunction = 274,
  kErrFileNotFound = 275,
  kErrDeviceNotReady = 276,
  kErrInternal = 277,
  kErrExtensionNotFound = 281,
  kErrOutOfRange = 282,
  kErrFlagsNotCompatible = 284,
  kErrDeviceTypeRequired = 287,
  kErrDuplicateAlias = 289,
  kErrBadConstant = 290,
  kErrMissingDeviceName = 292,
  kErrBadTimeFormat = 293,
  kErrNoClosingQuote = 294,
  kErrDuplicateFlags = 295,
  kErrInvalidFile = 296,
  kErrExtraCharacters = 305,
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

struct Flags {
  bool wait = false;
  bool notify = false;
};

struct OpenArgs {
  std::string name;   // device type name or element (file, drive, image)
  std::string type;   // empty when not given
  std::string alias;  // empty when not given
  bool shareable = false;
  Flags flags;
};

struct PlayArgs {
  std::optional<std::string> from, to;
  Flags flags;
};

enum class StatusItem {
  Mode,
  Position,
  PositionTrack,
  Length,
  LengthTrack,
  CurrentTrack,
  NumberOfTracks,
  MediaPresent,
  Ready,
  TimeFormat,
};

struct StatusArgs {
  StatusItem item = StatusItem::Mode;
  long track = 0;  // for the "track N" items
  Flags flags;
};

enum class TimeFormat { Milliseconds, Msf, Tmsf };

struct SetArgs {
  std::optional<TimeFormat> timeFormat;
  Flags flags;
};

struct SimpleArgs {
  Flags flags;
};

// Parsed arguments after "VERB DEVICE"; an error code when they do not fit.
template <class T>
using Parsed = std::variant<T, uint32_t>;

Parsed<OpenArgs> ParseOpen(const std::vector<std::string>& words);  // words after "open"
Parsed<PlayArgs> ParsePlay(const std::vector<std::string>& args);
Parsed<StatusArgs> ParseStatus(const std::vector<std::string>& args);
Parsed<SetArgs> ParseSet(const std::vector<std::string>& args);
Parsed<SimpleArgs> ParseSimple(const std::vector<std::string>& args);  // stop, close

// A signed decimal integer, the whole word.
std::optional<long> ParseInteger(std::string_view word);

// --- Time on a disc -------------------------------------------------------

inline constexpr int kFramesPerSecond = 75;   // CD sectors a second
inline constexpr int kLeadInFrames = 150;     // disc time 00:02:00 is sector 0

// "mm:ss:ff" of a frame count.
std::string FormatMsf(long frames);
// "tt:mm:ss:ff".
std::string FormatTmsf(int track, long framesIntoTrack);

// Colon forms with 1 to 4 (TMSF) or 1 to 3 (MSF) fields, leftmost first:
// "3" is track 3, "3:1" one minute into track 3. nullopt when malformed or a
// field is out of its range (seconds 0-59, frames 0-74).
struct Tmsf {
  int track = 0;
  long frames = 0;  // into the track
};
std::optional<Tmsf> ParseTmsf(std::string_view text);
std::optional<long> ParseMsf(std::string_view text);  // frames

}  // namespace nv::mci
