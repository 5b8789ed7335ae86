#pragma once
// The settings dialog's arithmetic, free of widgets. Texts are UTF-8.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/settings_schema.h"

namespace nv::launcher::dialog {

inline constexpr int kTwipsPerPixel = 15;

// Window placement in twips: left = (screen width - window width) / 2,
// top = (screen height - window height) / 3; each difference rounded to a
// whole number (halves to even) first, the division truncating toward zero.
struct TwipsPoint {
  long long left = 0;
  long long top = 0;
};
TwipsPoint PlaceTwips(double screenWidth, double screenHeight, double windowWidth,
                      double windowHeight);

// Twips to pixels at 15 twips a pixel, rounded to the nearest pixel.
int TwipsToPixels(long long twips);

// Repeat track as Confirm stores it: the text as a number rounded to a
// whole number (halves to even); 0 for text that is not a number or whose
// value does not fit a 16-bit track number.
int16_t RepeatTrackFromText(const std::string& text);

// The CP932 bytes a chosen path is stored as, or nullopt when the path has
// no CP932 form or would read back as other text (¢ is stored as the bytes
// of ￠, and the settings reader would give the path with ￠ in it).
std::optional<std::string> StorablePath(const std::string& path);

// Caption of the count label: the plain number, then its unit ("2000 notes",
// "2000枚").
std::string CountCaption(long long count);

// Banner state after one tick: the new counter and which frame (1..24)
// each box is given on that tick, 0 when that box gets none.
struct BannerChange {
  int16_t tick = 0;
  int leftFrame = 0;
  int rightFrame = 0;
  bool clearLeft = false;
  bool clearRight = false;
};
BannerChange BannerAdvance(int16_t tick);

// True when the address may be handed to the desktop's opener: only web
// addresses (http or https, with a host, every part well-formed), so an
// edited settings file cannot make it run a local file; and only hosts the
// opener's URL parser takes (Qt's in strict mode: IDNA with the ASCII rules
// of host names, no %XX in a name), so that a click never opens nothing.
// Where Qt opens the address, its own parser has the last word
// (dialog/qt/web_address.h); this rule is never looser than it.
bool IsWebAddress(const std::string& address);

// The home page used when the settings file has none (or an unusable one).
inline const std::string kDefaultHomePage = settings::kHomePage.absentText;
inline const std::string kKeyHomePage = settings::kHomePage.utf8;

}  // namespace nv::launcher::dialog
