#pragma once
// The renderer inside a window someone else owns (a screen-saver host's
// window or a settings tool's preview): plain Xlib and GLX, the same scene.
#include <X11/Xlib.h>

#include "renderer/gl/renderer.h"

namespace nv::renderer {

// SIGTERM, SIGINT and SIGHUP end a hosted run with status 0: caught from
// the very start, so a host that stops it early gets the same answer.
void CatchStopSignals();

// Draws scene into window until SIGTERM, SIGINT or SIGHUP, the window's
// destruction or the loss of the X connection, then ends the process with
// status 0. Returns 1 (after saying why on stderr) when it cannot start.
int RunHosted(Scene& scene, Display* dpy, Window window);

}  // namespace nv::renderer
