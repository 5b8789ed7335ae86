#include "launcher/linux/desktop_session.h"
#include "launcher/linux/session_bus.h"
#include "launcher/x11/hosted_start.h"
#include "launcher/x11/published_bus.h"
#include "platform/contract.h"
#include "platform/x11/pointer_hiding.h"
#include "platform/x11/window_find.h"

namespace nv::launcher {

namespace {

class X11 : public DesktopSession {
 public:
  bool DisplayOpens(int argc, char** argv, uint32_t* root) override {
    return launcher::DisplayOpens(argc, argv, root);
  }

  void NameSessionBus(int argc, char** argv) override {
    launcher::NameSessionBus([argc, argv] { return PublishedBus(DisplayName(argc, argv)); });
  }

  bool LauncherWindowOpen() override {
    // Both lookups are made, as the dialog may carry either title. They need
    // no toolkit.
    const bool main = x11::WindowWithTitleExists(kMainWindowTitle);
    const bool dialog = x11::WindowWithTitleExists(kDialogWindowTitle);
    return main || dialog;
  }

  bool RendererWindowOpen() override { return x11::WindowWithTitleExists(kRendererWindowTitle); }

  void HidePointer(void (*beforeHiding)()) override {
    beforeHiding();
    x11::ShowPointer(false);
  }

  void ShowPointer() override { x11::ShowPointer(true); }

  void EndRunWithTheSession(std::function<void()>) override {}
};

}  // namespace

DesktopSession& X11Session() {
  static X11 session;
  return session;
}

}  // namespace nv::launcher
