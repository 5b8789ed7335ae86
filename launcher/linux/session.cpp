#include "launcher/linux/session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/contract.h"

namespace nv::launcher {

namespace {

Backend sessionBackend = Backend::X11;

}  // namespace

std::string WaylandSocketPath(const char* waylandDisplay, const char* runtimeDir) {
  if (!waylandDisplay || !*waylandDisplay) return std::string();
  if (waylandDisplay[0] == '/') return waylandDisplay;
  if (!runtimeDir || runtimeDir[0] != '/') return std::string();
  std::string path = runtimeDir;
  if (path.back() != '/') path += '/';
  return path + waylandDisplay;
}

bool SocketAccepts(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int r;
  do {
    r = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (r != 0 && errno == EINTR);
  close(fd);
  return r == 0;
}

SessionChoice ChooseSession(const char* backend, const char* waylandDisplay, const char* runtimeDir) {
  SessionChoice choice;
  const std::optional<Backend> forced = BackendFromWord(backend);
  if (!forced) {
    choice.error = std::string(kBackendVariable) + " is \"" + backend +
                   "\": use wayland, x11 or auto";
    return choice;
  }
  if (*forced == Backend::X11) return choice;
  const std::string socket = WaylandSocketPath(waylandDisplay, runtimeDir);
  if (SocketAccepts(socket)) {
    choice.backend = Backend::Wayland;
  } else if (*forced == Backend::Wayland) {
    choice.error = std::string(kBackendVariable) + "=wayland, but " +
                   (socket.empty() ? std::string("WAYLAND_DISPLAY names no compositor socket")
                                   : "no compositor answers at " + socket);
  }
  return choice;
}

std::string QtPlatformFor(Backend backend, const char* qtQpaPlatform) {
  const std::string current = qtQpaPlatform ? qtQpaPlatform : "";
  const std::string own = backend == Backend::Wayland ? "wayland" : "xcb";
  const std::string other = backend == Backend::Wayland ? "xcb" : "wayland";
  if (current.empty() || current.compare(0, other.size(), other) == 0) return own;
  return current;
}

bool EnterSession(Mode mode, bool hosted, std::FILE* err) {
  SessionChoice choice = ChooseSession(BackendVariable(), std::getenv("WAYLAND_DISPLAY"),
                                       std::getenv("XDG_RUNTIME_DIR"));
  if (!choice.error.empty()) {
    std::fprintf(err, "%s: %s\n", kLauncherFileName, choice.error.c_str());
    return false;
  }
  if (hosted) choice.backend = Backend::X11;
  if (choice.backend == Backend::Wayland && mode == Mode::Preview) {
    std::fprintf(err,
                 "%s: /p shows the preview inside an X window; under Wayland there is none "
                 "to name\n",
                 kLauncherFileName);
    return false;
  }
  SetSessionBackend(choice.backend);
  setenv("QT_QPA_PLATFORM", QtPlatformFor(choice.backend, std::getenv("QT_QPA_PLATFORM")).c_str(),
         1);
  setenv(kBackendVariable, BackendWord(choice.backend), 1);
  return true;
}

void SetSessionBackend(Backend backend) { sessionBackend = backend; }

bool OnWayland() { return sessionBackend == Backend::Wayland; }

}  // namespace nv::launcher
