#pragma once
// Which window system a program works with, as both programs take it from
// NIVORELLE_BACKEND: wayland or x11 forces either; auto (or nothing)
// leaves the choice to whether a compositor answers. The launcher sets it
// for the renderer it starts, so the two follow the same choice.
#include <optional>

namespace nv {

enum class Backend { Auto, Wayland, X11 };

inline constexpr const char* kBackendVariable = "NIVORELLE_BACKEND";

// The value of NIVORELLE_BACKEND, null when it is unset.
const char* BackendVariable();

// A value of it: null, empty or "auto" is Auto; nullopt for a word it does
// not know.
std::optional<Backend> BackendFromWord(const char* word);

// The word that chooses backend.
const char* BackendWord(Backend backend);

}  // namespace nv
