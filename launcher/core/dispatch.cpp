#include "launcher/core/dispatch.h"

#include "launcher/core/forms_rt.h"
#include "launcher/core/settings.h"
#include "platform/handover.h"

namespace nv::launcher {

int Dispatch(Mode mode, uint32_t previewHost, Frontend& frontend) {
  // Refused before anything else starts, preview included.
  if (frontend.AnotherInstance()) return 0;
  frontend.Prepare();
  // Nothing below runs for a preview: no folder, no settings, no renderer.
  if (mode == Mode::Preview) return frontend.RunPreview(previewHost);

  CreateHandoverFolder();
  LoadSettings();

  if (!FileExists(RendererPath())) {
    frontend.RendererMissing();
    return 0;
  }
  if (mode == Mode::Configure) {
    frontend.ShowSettingsDialog();
    return 0;
  }
  if (mode == Mode::End) return 0;

  const bool hidePointer = mode == Mode::RunHidePointer;
  if (hidePointer) frontend.HidePointer();
  const auto [width, height] = frontend.ScreenSize();
  if (width != 0 || height != 0) {
    const std::string file = SettingsFilePath();
    if (auto w = rt::CInt(width)) WriteIniString(kSection, kKeyWidth, rt::Str(*w), file);
    if (auto h = rt::CInt(height)) WriteIniString(kSection, kKeyHeight, rt::Str(*h), file);
  }
  return frontend.Run(hidePointer);
}

}  // namespace nv::launcher
