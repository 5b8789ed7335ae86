#include "launcher/launcher_main.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "launcher/dialog/settings_dialog.h"
#include "launcher/forms_rt.h"
#include "launcher/command_line.h"
#include "launcher/hosted.h"
#include "launcher/hosted_start.h"
#include "launcher/preview.h"
#include "launcher/run_form.h"
#include "launcher/settings.h"
#include "platform/contract.h"
#include "platform/handover.h"
#include "platform/pointer.h"
#include "platform/window_find.h"

namespace nv::launcher {

namespace {

bool AnotherInstance() {
  // Both lookups are made, as the dialog may carry either title.
  const bool main = x11::WindowExists(kMainWindowTitle);
  const bool dialog = x11::WindowExists(kDialogWindowTitle);
  return main || dialog;
}

void WriteScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize px = screen->geometry().size() * screen->devicePixelRatio();
  const QString file = SettingsFilePath();
  if (auto w = rt::CInt(px.width())) WriteIniString(kSection, kKeyWidth, rt::Str(*w), file);
  if (auto h = rt::CInt(px.height())) WriteIniString(kSection, kKeyHeight, rt::Str(*h), file);
}

}  // namespace

int LauncherMain(int argc, char** argv) {
  // The command line as the user gave it, before Qt takes its own options.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const QString command = CommandText(args);

  const CommandLine line =
      ParseCommandLine(args, std::getenv("XSCREENSAVER_WINDOW"));
  if (line.start == Start::Help) {
    std::fputs(UsageText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (line.start == Start::Bad) {
    std::fprintf(stderr, "%s\n", line.error.toLocal8Bit().constData());
    return 1;
  }
  // The toolkit aborts on a display it cannot open: say which, and leave
  // every file alone.
  uint32_t rootWindow = 0;
  if (!DisplayOpens(argc, argv, &rootWindow)) return 1;
  const bool hosted = line.start == Start::Hosted;

  // Refused before anything else starts: the lookup needs no toolkit.
  if (AnotherInstance()) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QLatin1String(kAppTitle));
  QApplication::setQuitOnLastWindowClosed(false);

  // A hosted run is the run without a pointer step.
  const Mode mode = hosted ? Mode::Run : ModeFor(command);
  if (mode == Mode::Preview) {
    if (!StartPreview(HostWindowNumber(command))) return 0;
    return app.exec();
  }

  CreateHandoverFolder();
  LoadSettings();

  if (!FileExists(RendererPath())) {
    // A host's window may cover the box: its log hears of it as well.
    if (hosted) {
      std::fprintf(stderr, "Nivorelle.scr: no renderer at %s\n",
                   RendererPath().toLocal8Bit().constData());
    }
    QMessageBox box(QMessageBox::NoIcon, QLatin1String(kAppTitle),
                    QLatin1String(kRendererFileName) +
                        QStringLiteral(" が同じﾌｫﾙﾀﾞに見つかりません！"),
                    QMessageBox::Ok);
    box.exec();
    return 0;
  }

  if (mode == Mode::Configure) {
    ShowSettingsDialogModal();
    return 0;
  }
  if (mode == Mode::End) return 0;

  const bool hidePointer = mode == Mode::RunHidePointer;
  if (hidePointer) x11::ShowPointer(false);
  WriteScreenSize();

  auto* form = new RunForm(hidePointer, &app);
  if (hosted) {
    uint32_t window = line.window;
    if (line.target == Target::Root && !window) window = rootWindow;
    if (line.target == Target::OwnWindow)
      window = uint32_t(OpenOwnWindow([form] { form->Stop(); })->winId());
    form->HostIn(window);
  }
  form->Load();
  return app.exec();
}

}  // namespace nv::launcher
