#pragma once
// Everything in a session that may ask not to blank, beside the idle
// source's own notice: org.freedesktop.ScreenSaver (served here where nobody
// owns it), the desktop's own services where they answer (Plasma's policy
// agent, PowerManagement.Inhibit, the GNOME or MATE session manager),
// logind's idle inhibitors, and in a Wayland session the activity of its
// Xwayland. Asked before a run starts and while a run is held back.
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/idle/idle_source.h"

namespace nv::idle {

// The session's idle source with every inhibitor of the session asked
// beside it; HeldBy() then names the one that said yes.
std::unique_ptr<IdleSource> WithInhibitors(std::unique_ptr<IdleSource> source, bool wayland,
                                           int64_t idleMs);

}  // namespace nv::idle
