#include "launcher/dialog/qt/web_address.h"

#include "launcher/dialog/core/dialog_logic.h"

namespace nv::launcher::dialog {

QUrl WebAddressUrl(const std::string& address) {
  return QUrl(QString::fromUtf8(address.data(), qsizetype(address.size())), QUrl::StrictMode);
}

bool OpensAsWebAddress(const std::string& address) {
  if (!IsWebAddress(address)) return false;
  const QUrl url = WebAddressUrl(address);
  const QString scheme = url.scheme();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

}  // namespace nv::launcher::dialog
