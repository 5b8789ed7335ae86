#pragma once
// The two media-control services MciCommand stands on, replaceable so that
// an error code without a text (which the real interpreter never gives)
// can be exercised.
#include <cstddef>
#include <cstdint>

namespace nv::launcher::bgm {

struct MciServices {
  uint32_t (*send)(const char* command, char* reply, size_t size);
  bool (*errorText)(uint32_t code, char* text, size_t size);
};

// The real ones unless replaced; Use(nullptr) restores them.
void UseMciServices(const MciServices* services);

}  // namespace nv::launcher::bgm
