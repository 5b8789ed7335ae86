#pragma once
// What the launcher does for a mode of the mode table (ModeFor), the same on
// every system; the front end supplies the forms and the system's services.
#include <cstdint>
#include <utility>

#include "launcher/core/command_line.h"

namespace nv::launcher {

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Whether a launcher's run form or settings dialog exists already. Asked
  // before Prepare.
  virtual bool AnotherInstance() = 0;
  // The toolkit, once it is known that this instance goes on.
  virtual void Prepare() {}
  // The preview inside host; returns the process's exit status.
  virtual int RunPreview(uint32_t host) = 0;
  // The message box saying the renderer is missing; returns once closed.
  virtual void RendererMissing() = 0;
  // The settings dialog, modal; returns once closed.
  virtual void ShowSettingsDialog() = 0;
  virtual void HidePointer() = 0;
  // The primary screen's size in pixels; (0, 0) when unknown.
  virtual std::pair<int, int> ScreenSize() = 0;
  // The run form: its load steps, then the event loop; returns the status.
  virtual int Run(bool hidePointer) = 0;
};

// mode and, for Mode::Preview, the host window's number. Returns the exit
// status (a run normally ends the process from inside Run).
int Dispatch(Mode mode, uint32_t previewHost, Frontend& frontend);

}  // namespace nv::launcher
