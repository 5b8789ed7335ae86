#include "launcher/linux/session_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace nv::launcher {

namespace {

// A value in a D-Bus address: these bytes stand for themselves, the rest
// as %XX.
std::string AddressValue(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : s) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c && std::strchr("-_/.\\*", c));
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// libdbus's own first choice: a socket of ours named "bus" in the runtime
// folder.
std::string UserBus() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return "";
  const std::string path = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || st.st_uid != getuid() || !S_ISSOCK(st.st_mode)) return "";
  return "unix:path=" + AddressValue(path);
}

}  // namespace

void NameSessionBus(const std::function<std::string()>& publishedBus) {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named && *named) return;
  std::string address = UserBus();
  if (address.empty() && publishedBus) address = publishedBus();
  if (address.empty()) address = "disabled:";
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace nv::launcher
