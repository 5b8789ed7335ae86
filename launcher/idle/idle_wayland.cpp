// Stands in until the Wayland source is built: this session offers none.
#include "launcher/idle/idle_source.h"

namespace nv::idle {

std::unique_ptr<IdleSource> OpenWaylandIdle(std::string* why) {
  if (why) *why = "not built in";
  return nullptr;
}

}  // namespace nv::idle
