#include "launcher/x11/preview.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

#include "launcher/core/forms_rt.h"
#include "launcher/x11/qt_x_connection.h"

namespace nv::launcher {

namespace {

struct HostSize {
  int width = 0, height = 0;
};

// The host's size; false when the window is not there. A root window is no
// host: a preview there would cover the whole screen and never end.
bool QueryHost(xcb_connection_t* c, uint32_t host, HostSize* size) {
  if (!c || host == 0) return false;
  xcb_generic_error_t* error = nullptr;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, host), &error);
  free(error);
  if (!g) return false;
  if (g->root == host) {
    free(g);
    return false;
  }
  if (size) *size = {g->width, g->height};
  free(g);
  return true;
}

// A child goes with its parent: when our window or the host is destroyed,
// the preview is over.
class DestroyWatch : public QAbstractNativeEventFilter {
 public:
  DestroyWatch(uint32_t host, uint32_t own) : host_(host), own_(own) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7F) == XCB_DESTROY_NOTIFY) {
      auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
      if (d->window == own_ || d->window == host_) rt::End();
    }
    return false;
  }

 private:
  uint32_t host_, own_;
};

}  // namespace

bool StartPreview(uint32_t host) {
  xcb_connection_t* c = QtXConnection();
  HostSize size;
  if (!QueryHost(c, host, &size)) return false;

  // Black, borderless, the picture unscaled from the top-left corner.
  auto* form = new QWidget(nullptr, Qt::FramelessWindowHint);
  form->setObjectName(QStringLiteral("Tavorine_R"));
  form->setWindowTitle(QStringLiteral("Preview Window"));
  form->setAutoFillBackground(true);
  QPalette pal = form->palette();
  pal.setColor(QPalette::Window, Qt::black);
  form->setPalette(pal);
  auto* image = new QLabel(form);
  image->setObjectName(QStringLiteral("Img_Prev"));
  image->setPixmap(QPixmap(QStringLiteral(":/bill/preview.jpg")));
  image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image->setGeometry(0, 0, size.width, size.height);
  form->setAttribute(Qt::WA_NativeWindow);
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->winId();
  form->windowHandle()->setParent(QWindow::fromWinId(host));
  form->setGeometry(0, 0, size.width, size.height);
  form->show();

  static DestroyWatch watch(host, static_cast<uint32_t>(form->winId()));
  qApp->installNativeEventFilter(&watch);
  // Also ask for the host's own destruction, and poll as a last resort:
  // events for a foreign window are not guaranteed to reach us.
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, host, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  auto* poll = new QTimer(form);
  QObject::connect(poll, &QTimer::timeout, [c, host] {
    if (!QueryHost(c, host, nullptr)) rt::End();
  });
  poll->start(250);
  // Closing the form ends the process: nothing else keeps it alive.
  QObject::connect(form, &QObject::destroyed, [] { rt::End(); });
  return true;
}

}  // namespace nv::launcher
