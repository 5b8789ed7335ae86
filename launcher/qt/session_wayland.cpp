#include <QString>
#include <QtGlobal>

#include "launcher/linux/desktop_session.h"
#include "launcher/linux/session.h"
#include "launcher/linux/session_bus.h"

namespace nv::launcher {

namespace {

// Under Wayland the toolkit ends the process when the compositor goes
// (status 1, after a warning), as at every logout: for a run that is its
// normal end, so its end steps run instead, quietly.
std::function<void()> endRun;
QtMessageHandler qtMessages = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (endRun && message.startsWith(QLatin1String("The Wayland connection"))) endRun();
  if (qtMessages) qtMessages(type, context, message);
}

class Wayland : public DesktopSession {
 public:
  // The compositor's socket answered when the session was chosen.
  bool DisplayOpens(int, char**, uint32_t*) override { return true; }
  void NameSessionBus(int, char**) override { launcher::NameSessionBus({}); }
  bool LauncherWindowOpen() override { return false; }
  // Its process is the run.
  bool RendererWindowOpen() override { return true; }
  void HidePointer(void (*)()) override {}
  void ShowPointer() override {}

  void EndRunWithTheSession(std::function<void()> stop) override {
    endRun = std::move(stop);
    qtMessages = qInstallMessageHandler(OnQtMessage);
  }
};

}  // namespace

DesktopSession& WaylandSession() {
  static Wayland session;
  return session;
}

DesktopSession& CurrentSession() { return OnWayland() ? WaylandSession() : X11Session(); }

}  // namespace nv::launcher
