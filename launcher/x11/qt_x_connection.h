#pragma once
// Qt's own connection to the X server, for the few requests Qt has no call
// for.
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace nv::launcher {

// Null without an application or on a platform other than X11.
inline xcb_connection_t* QtXConnection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace nv::launcher
