#pragma once
// Qt's own standard dialogs (file chooser, message box buttons) as the
// settings dialog needs them.
#include <QString>

class QWidget;

namespace nv::launcher {

// Once per process: the launcher's texts in the user's language (from the
// locale as Qt reads it: LANGUAGE, LC_ALL, LC_MESSAGES, LANG; English when
// there is no translation), Qt's own standard dialogs in the same language,
// and no state of theirs saved anywhere (the settings file is the only
// configuration). Needs a QCoreApplication.
void PrepareQtDialogs();

// The language of the translation shown ("ja_JP", "de_DE"), empty for
// English. Set by PrepareQtDialogs.
QString TextLanguage();

// Keeps window on screen: a window manager that iconifies it (the window
// has no task-bar entry to come back from) sees it shown again at once.
void RestoreWhenIconified(QWidget* window);

}  // namespace nv::launcher
