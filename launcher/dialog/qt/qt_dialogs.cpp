#include "launcher/dialog/qt/qt_dialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <string>

#include "launcher/core/texts.h"

namespace nv::launcher {

namespace {

class IconifyGuard : public QObject {
 public:
  explicit IconifyGuard(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized()) {
      // After the manager has finished iconifying, or it undoes our map.
      QTimer::singleShot(0, this, [w = QPointer<QWidget>(window_)] {
        if (!w || !w->isMinimized()) return;
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        w->show();
        w->raise();
        w->activateWindow();
      });
    }
    return false;
  }

 private:
  QWidget* window_;
};

std::string QtTranslate(const char* context, const char* source) {
  return QCoreApplication::translate(context, source).toStdString();
}

QString g_textLanguage;

}  // namespace

void PrepareQtDialogs() {
  static bool done = false;
  if (done || !QCoreApplication::instance()) return;
  done = true;
  SetTranslator(&QtTranslate);
  auto* own = new QTranslator(QCoreApplication::instance());
  if (own->load(QLocale::system(), QStringLiteral("nivorelle"), QStringLiteral("_"),
                QStringLiteral(":/nv_dialog/translations"))) {
    QCoreApplication::installTranslator(own);
    g_textLanguage = own->language();
  } else {
    delete own;
  }
  // Qt's dialogs speak the language the captions speak, English with them.
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (!g_textLanguage.isEmpty() &&
      qt->load(QLocale(g_textLanguage), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  } else {
    delete qt;
  }
  // The file chooser saves its history and view as "QtProject" settings of
  // the user. Pointed at a path that cannot be a folder, they are neither
  // read nor written.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

QString TextLanguage() { return g_textLanguage; }

void RestoreWhenIconified(QWidget* window) {
  if (window) new IconifyGuard(window);
}

}  // namespace nv::launcher
