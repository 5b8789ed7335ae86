// libFuzzer target: HomePage addresses through the shared check and Qt's
// strict URL parser, which opens them. Beyond not crashing: every address
// the shared check takes, Qt takes as an http or https address with a host
// (on Windows the shared check alone decides, so it may never be looser);
// the Qt side takes nothing the shared check refuses.
#include <QString>
#include <QUrl>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "launcher/dialog/core/dialog_logic.h"
#include "launcher/dialog/qt/web_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // What the settings file can give: one line without its NUL.
  std::string address(reinterpret_cast<const char*>(data), size);
  if (address.find('\0') != std::string::npos) return 0;
  const bool shared = nv::launcher::dialog::IsWebAddress(address);
  const bool qt = nv::launcher::dialog::OpensAsWebAddress(address);
  if (shared && !qt) {
    const QUrl url = nv::launcher::dialog::WebAddressUrl(address);
    std::fprintf(stderr, "taken, but Qt says: %s\n", qPrintable(url.errorString()));
  }
  CHECK(shared == qt);
  // Behind an http:// too, where the fuzzer's bytes become a host.
  const std::string behind = "http://" + address;
  CHECK(nv::launcher::dialog::IsWebAddress(behind) ==
        nv::launcher::dialog::OpensAsWebAddress(behind));
  return 0;
}
