#include "launcher/idle/idle_source.h"

namespace nv::idle {

std::unique_ptr<IdleSource> OpenX11Idle(std::string* why) {
  if (why) *why = "not built in";
  return nullptr;
}

}  // namespace nv::idle
