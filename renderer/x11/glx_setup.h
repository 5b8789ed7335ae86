#pragma once
// GLX around the scene: the check that GL can run at all, and frames paced
// by the driver's swap interval or, where that has no effect, by sleeping.
#include <GL/glx.h>

#include "renderer/scene/display_options.h"
#include "renderer/scene/pacing.h"

namespace nv::renderer {

// GLX on the display and a double-buffered RGBA visual with a depth
// buffer. Otherwise one line on stderr saying which is missing, and false.
bool CheckGlx(Display* dpy, const char* shownName);

// True when the space-separated extension list holds that name.
bool HasExtension(const char* list, const char* name);

// Asks for one refresh per swap through whichever extension there is; true
// when the driver accepted it.
bool RequestSwapInterval1(Display* dpy, GLXDrawable drawable);

}  // namespace nv::renderer
