#include "launcher/dialog/dialog_logic.h"

#include <QUrl>
#include <cmath>

#include "launcher/forms_rt.h"
#include "platform/codepage.h"

namespace nv::launcher::dialog {

using rt::RoundHalfEven;

TwipsPoint PlaceTwips(double screenWidth, double screenHeight, double windowWidth,
                      double windowHeight) {
  const double dx = RoundHalfEven(screenWidth - windowWidth);
  const double dy = RoundHalfEven(screenHeight - windowHeight);
  return {static_cast<long long>(std::trunc(dx / 2)), static_cast<long long>(std::trunc(dy / 3))};
}

int TwipsToPixels(long long twips) {
  return static_cast<int>(std::lround(double(twips) / kTwipsPerPixel));
}

int16_t RepeatTrackFromText(const QString& text) {
  const std::optional<double> n = rt::ToNumber(text);
  if (!n) return 0;
  const std::optional<int16_t> track = rt::CInt(*n);
  return track ? *track : int16_t(0);
}

std::optional<std::string> StorablePath(const QString& path) {
  const std::string utf8 = path.toStdString();
  std::optional<std::string> bytes = Utf8ToCp932(utf8);
  if (!bytes || Cp932ToUtf8(*bytes) != utf8) return std::nullopt;
  return bytes;
}

QString CountCaption(long long count) { return QString::number(count) + QStringLiteral("枚"); }

BannerChange BannerAdvance(int16_t tick) {
  BannerChange c;
  c.tick = int16_t(tick + 1);
  if (c.tick >= 1 && c.tick <= 24) {
    c.leftFrame = c.tick;
    c.clearRight = true;
  } else if (c.tick >= 25 && c.tick <= 48) {
    c.clearLeft = true;
    c.rightFrame = c.tick - 24;
  } else if (c.tick == 49) {
    c.tick = 0;
  }
  return c;
}

bool IsWebAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace nv::launcher::dialog
