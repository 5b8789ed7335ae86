/*
 * Translates between the backend's environment word and the enum; words match exactly, so "X11" in
 * capitals gives nullopt.
 */
#include "platform/window_system.h"

#include <cstdlib>
#include <string_view>

namespace nv {

const char* BackendVariable() { return std::getenv(kBackendVariable); }

std::optional<Backend> BackendFromWord(const char* word) {
  // A string_view must not be built from null, so an unset variable becomes the empty word.
  const std::string_view w = word ? word : "";
  if (w.empty() || w == "auto") return Backend::Auto;
  if (w == "wayland") return Backend::Wayland;
  if (w == "x11") return Backend::X11;
  return std::nullopt;
}

const char* BackendWord(Backend backend) {
  switch (backend) {
    case Backend::Wayland: return "wayland";
    case Backend::X11: return "x11";
    case Backend::Auto: break;
  }
  return "auto";
}

}  // namespace nv
