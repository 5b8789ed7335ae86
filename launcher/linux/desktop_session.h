#pragma once
// What the front end does differently under X11 and under Wayland, behind
// one interface, as IdleSource is for the watcher. Under Wayland no client
// sees another's windows or titles and the renderer hides the pointer over
// its own surfaces; an X display is checked, searched and asked directly.
#include <cstdint>
#include <functional>

namespace nv::launcher {

class DesktopSession {
 public:
  virtual ~DesktopSession() = default;

  // Before the toolkit, which aborts on a display it cannot open: false
  // after one line naming it on stderr. root gets the root window, where
  // there is one.
  virtual bool DisplayOpens(int argc, char** argv, uint32_t* root) = 0;
  // Names the session bus (NameSessionBus), before the toolkit and the
  // sound library reach for one.
  virtual void NameSessionBus(int argc, char** argv) = 0;
  // Whether another launcher's run form or settings dialog is open.
  virtual bool LauncherWindowOpen() = 0;
  // Whether the renderer's window is there, asked while its process runs.
  virtual bool RendererWindowOpen() = 0;
  // The pointer over the whole screen, hidden for a run (beforeHiding runs
  // first, where it is hidden at all) and shown again by its end steps.
  virtual void HidePointer(void (*beforeHiding)()) = 0;
  virtual void ShowPointer() = 0;
  // A run whose session ends under it ends through stop.
  virtual void EndRunWithTheSession(std::function<void()> stop) = 0;
};

DesktopSession& X11Session();
DesktopSession& WaylandSession();
// The one EnterSession decided.
DesktopSession& CurrentSession();

}  // namespace nv::launcher
