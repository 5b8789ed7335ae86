#include "launcher/launcher_main.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "launcher/dialog/settings_dialog.h"
#include "launcher/forms_rt.h"
#include "launcher/command_line.h"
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

  // Refused before anything else starts: the lookup needs no toolkit.
  if (AnotherInstance()) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QLatin1String(kAppTitle));
  QApplication::setQuitOnLastWindowClosed(false);

  const Mode mode = ModeFor(command);
  if (mode == Mode::Preview) {
    if (!StartPreview(HostWindowNumber(command))) return 0;
    return app.exec();
  }

  CreateHandoverFolder();
  LoadSettings();

  if (!FileExists(RendererPath())) {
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
  form->Load();
  return app.exec();
}

}  // namespace nv::launcher
