#pragma once
// GLX around the scene: the check that GL can run at all, and frames paced
// by the driver's swap interval or, where that has no effect, by sleeping.
#include <GL/glx.h>

#include <csignal>

#include "renderer/display_options.h"
#include "renderer/pacing.h"

namespace nv::renderer {

// GLX on the display and a double-buffered RGBA visual with a depth
// buffer. Otherwise one line on stderr saying which is missing, and false.
bool CheckGlx(Display* dpy, const char* shownName);

// True when the space-separated extension list holds that name.
bool HasExtension(const char* list, const char* name);

class SwapPacing {
 public:
  // With the drawable's context current. Unless unpaced, asks the driver
  // for a swap interval of 1; MaxFps, or a driver that cannot, makes the
  // renderer pace itself from the start.
  void Setup(Display* dpy, GLXDrawable drawable, const DisplayOptions& options,
             double refreshHz);

  // Right after each swap: notes the swap, and sleeps until the next frame
  // is due when the renderer paces itself. Returns early once *stop is set.
  void AfterSwap(const volatile std::sig_atomic_t* stop = nullptr);

  bool selfPaced() const { return selfPaced_; }

 private:
  FramePacer pacer_{0};
  SwapJudge judge_{0};
  bool selfPaced_ = false;
  bool judging_ = false;
};

}  // namespace nv::renderer
