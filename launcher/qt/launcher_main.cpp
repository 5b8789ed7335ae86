#include "launcher/qt/launcher_main.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "launcher/core/command_line.h"
#include "launcher/core/dispatch.h"
#include "launcher/core/settings.h"
#include "launcher/core/texts.h"
#include "launcher/dialog/core/show_settings_dialog.h"
#include "launcher/dialog/qt/qt_dialogs.h"
#include "launcher/idle/idle_command.h"
#include "launcher/linux/desktop_session.h"
#include "launcher/linux/instance_lock.h"
#include "launcher/linux/run_record.h"
#include "launcher/linux/session.h"
#include "launcher/linux/start_options.h"
#include "launcher/linux/usage_text.h"
#include "launcher/qt/run_form.h"
#include "launcher/x11/hosted_start.h"
#include "launcher/x11/preview.h"
#include "platform/contract.h"

namespace nv::launcher {

namespace {

// The forms and the screen through Qt, what differs between X11 and Wayland
// through the session. A hosted run is the run without a pointer step,
// drawn into the host's window.
class QtFrontend : public Frontend {
 public:
  QtFrontend(int& argc, char** argv, const StartOptions& options, uint32_t rootWindow, Mode mode,
             DesktopSession& session)
      : argc_(argc),
        argv_(argv),
        options_(options),
        rootWindow_(rootWindow),
        mode_(mode),
        session_(session) {}

  bool AnotherInstance() override {
    if (session_.LauncherWindowOpen()) return true;
    return !ClaimStart(mode_, Hosted());
  }

  void Prepare() override {
    app_.emplace(argc_, argv_);
    QApplication::setApplicationName(QLatin1String(kAppTitle));
    QApplication::setQuitOnLastWindowClosed(false);
  }

  int RunPreview(uint32_t host) override {
    if (!StartPreview(host)) return 0;
    return app_->exec();
  }

  void RendererMissing() override {
    ReleaseEndSignals();
    // A host's window may cover the box: its log hears of it as well.
    if (Hosted())
      std::fprintf(stderr, "Nivorelle.scr: no renderer at %s\n", RendererPath().c_str());
    PrepareQtDialogs();
    QMessageBox box(QMessageBox::NoIcon, QLatin1String(kAppTitle),
                    QString::fromStdString(Arg(Translate(texts::kRendererMissing),
                                               kRendererFileName)),
                    QMessageBox::Ok);
    box.exec();
  }

  void ShowSettingsDialog() override { ShowSettingsDialogModal(); }

  // Shown again by the end steps, not only by the server once we are gone.
  void HidePointer() override { session_.HidePointer(EndThroughTheEndSteps); }

  std::pair<int, int> ScreenSize() override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0};
    const QSize px = screen->geometry().size() * screen->devicePixelRatio();
    return {px.width(), px.height()};
  }

  int Run(bool hidePointer) override {
    auto* form = new RunForm(hidePointer, &*app_);
    if (Hosted()) {
      uint32_t window = options_.window;
      if (options_.target == Target::Root && !window) window = rootWindow_;
      if (options_.target == Target::OwnWindow)
        window = uint32_t(OpenOwnWindow([form] { form->Stop(); })->winId());
      form->HostIn(window, options_.rendererArgs);
    }
    session_.EndRunWithTheSession([form] { form->Stop(); });
    form->Load();
    return app_->exec();
  }

 private:
  bool Hosted() const { return options_.start == Start::Hosted; }

  int& argc_;
  char** argv_;
  const StartOptions& options_;
  uint32_t rootWindow_;
  Mode mode_;
  DesktopSession& session_;
  std::optional<QApplication> app_;
};

}  // namespace

int LauncherMain(int argc, char** argv) {
  // The command line as the user gave it, before Qt takes its own options.
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = CommandText(args);
  // The watcher stays light: no toolkit, no settings; best in its own
  // program, which maps none of the toolkit's libraries.
  if (!args.empty() && (args[0] == "--idle" || args[0].rfind("--idle=", 0) == 0)) {
    idle::ExecIdleProgram(args);
    return idle::IdleCommand(args, stderr);
  }

  StartOptions options = ParseStartOptions(args, std::getenv("XSCREENSAVER_WINDOW"),
                                           std::getenv("XSECURELOCK_INSIDE_SAVER_MULTIPLEX"));
  if (options.start == Start::Help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.start == Start::Bad) {
    std::fprintf(stderr, "%s\n", options.error.c_str());
    return 1;
  }
  if (!args.empty() && args[0] == "--stop") return StopCommand(args, stderr);
  // Only a window that is really there makes an empty line hosted.
  if (options.hostedByEnvironment && !WindowIdExists(argc, argv, options.window))
    options = ParseStartOptions(args, nullptr);
  const bool hosted = options.start == Start::Hosted;
  const Mode mode = hosted ? Mode::Run : ModeFor(command);
  if (!EnterSession(mode, hosted, stderr)) return 1;
  // From the first moment: a run asked to end while the toolkit loads still
  // ends through its end steps.
  if (mode == Mode::Run || mode == Mode::RunHidePointer) CatchEndSignals();
  // The toolkit aborts on a display it cannot open: say which, and leave
  // every file alone.
  DesktopSession& session = CurrentSession();
  uint32_t rootWindow = 0;
  if (!session.DisplayOpens(argc, argv, &rootWindow)) return 1;
  // Before the toolkit and the sound library reach for a session bus: with
  // none named, libdbus would start one.
  session.NameSessionBus(argc, argv);

  QtFrontend frontend(argc, argv, options, rootWindow, mode, session);
  return Dispatch(mode, HostWindowNumber(command), frontend);
}

}  // namespace nv::launcher
