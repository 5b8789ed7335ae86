#pragma once
// Qt's own standard dialogs (file chooser, message box buttons) as the
// settings dialog needs them.
class QWidget;

namespace nv::launcher {

// Once per process: Qt's Japanese translation for its standard dialogs, and
// no state of theirs saved anywhere (the settings file is the only
// configuration). Needs a QCoreApplication.
void PrepareQtDialogs();

// Keeps window on screen: a window manager that iconifies it (the window
// has no task-bar entry to come back from) sees it shown again at once.
void RestoreWhenIconified(QWidget* window);

}  // namespace nv::launcher
