#pragma once
// The banner's address as Qt opens it.
#include <QUrl>
#include <string>

namespace nv::launcher::dialog {

// The address parsed as the banner click opens it: Qt's parser in strict
// mode, so that no address is mended into another.
QUrl WebAddressUrl(const std::string& address);

// True when a click may open the address: the system-neutral rule
// (IsWebAddress) holds, and Qt's strict parser, the one that opens it,
// takes it as an http or https address with a host.
bool OpensAsWebAddress(const std::string& address);

}  // namespace nv::launcher::dialog
