#include "launcher/run_form.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "launcher/forms_rt.h"
#include "launcher/hosted.h"
#include "launcher/music/bgm.h"
#include "launcher/settings.h"
#include "platform/contract.h"
#include "platform/pointer.h"
#include "platform/safe_open.h"
#include "platform/window_find.h"

namespace nv::launcher {

namespace {

// How long a renderer asked to end may take before it is killed.
constexpr int kRendererGraceMs = 2000;

// Signals reach the event loop through a pipe, so the end steps run as an
// ordinary event rather than inside a signal handler.
int signalPipe[2] = {-1, -1};

void OnEndSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

}  // namespace

RunForm::RunForm(bool hidePointer, QObject* parent) : QObject(parent), hidePointer_(hidePointer) {
  setObjectName(QStringLiteral("Tavorine_S"));
  master_[0] = QImage(QStringLiteral(":/bill/front.jpg"));
  master_[1] = QImage(QStringLiteral(":/bill/back.jpg"));

  timer1_.setInterval(1000);
  timer2_.setInterval(200);
  timer3_.setInterval(500);
  connect(&timer1_, &QTimer::timeout, this, &RunForm::OnTimer1);
  connect(&timer2_, &QTimer::timeout, this, &RunForm::OnTimer2);
  connect(&timer3_, &QTimer::timeout, this, &RunForm::OnTimer3);
  // Timer3 runs from the form's creation; its first tick can only come once
  // the load steps have returned to the event loop.
  timer3_.start();
  InstallEndSignals();
}

void RunForm::InstallEndSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { Stop(); });
  struct sigaction sa{};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void RunForm::SaveMaster(int index, const QString& path) {
  if (master_[index].isNull()) return;
  // 24 bits a pixel, bottom-up rows: what the renderer's reader takes.
  const QImage rgb = master_[index].convertToFormat(QImage::Format_RGB888);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  if (path.isEmpty() || !buffer.open(QIODevice::WriteOnly) || !rgb.save(&buffer, "BMP")) return;
  // Renamed over the old name: a link planted there is replaced, not followed.
  const QFileInfo where(path);
  WriteFileReplacing(QFile::encodeName(where.path()).toStdString(),
                     QFile::encodeName(where.fileName()).toStdString(),
                     std::string_view(bmp.constData(), size_t(bmp.size())));
}

bool RunForm::StartRenderer() {
  // No shell; its error output is ours, so a host's log shows why the screen
  // stayed dark.
  std::vector<std::string> args;
  if (hostWindow_)
    args = {"--window-id", QStringLiteral("0x%1").arg(hostWindow_, 0, 16).toStdString()};
  return renderer_.Start(QFile::encodeName(RendererPath()).toStdString(), args);
}

void RunForm::Load() {
  SaveMaster(0, HandoverFilePath(kFrontTextureName));
  SaveMaster(1, HandoverFilePath(kBackTextureName));
  QThread::msleep(500);
  const bool started = StartRenderer();
  clock_.start();
  poll_.RendererStarted(0, started);

  // Of the instances a host starts (one per monitor) only one plays.
  music_ = BgmMode == 0 || !hostWindow_ || TakeMusicLock();
  if (music_ && BgmMode == 1) {
    CdOpen();
    timer2_.start();
  }
  if (music_ && BgmMode == 2) {
    const QString type = MusicFileType(BgmFile);
    if (type == u"WAV") WavPlayLoop();
    if (type == u"MP3") {
      Mp3OpenPlay();
      timer1_.start();
    }
  }
}

void RunForm::OnTimer1() { Mp3RepeatTick(); }

void RunForm::OnTimer2() {
  CdRepeatTick();
  if (CdKeepTicking) {
    if (!timer2_.isActive()) timer2_.start();
  } else {
    timer2_.stop();
  }
}

void RunForm::OnTimer3() {
  const bool alive = renderer_.Alive();
  // A hosted renderer has no window of its own to look for.
  const bool found = hostWindow_ ? alive : x11::WindowExists(kRendererWindowTitle);
  if (poll_.Tick(clock_.elapsed(), found, alive)) {
    timer3_.stop();
    Unload();
  }
}

void RunForm::Stop() {
  renderer_.End(kRendererGraceMs);
  Unload();
}

void RunForm::Unload() {
  if (timer2_.isActive()) {
    timer2_.stop();
    CdStopClose();
  }
  if (music_ && BgmMode == 2) {
    const QString type = MusicFileType(BgmFile);
    if (type == u"WAV") WavStop();
    if (type == u"MP3") {
      timer1_.stop();
      Mp3StopClose();
    }
  }
  if (hidePointer_) x11::ShowPointer(true);
  // Nothing of the run stays behind, whatever ended it.
  renderer_.Kill();
  rt::End();
}

}  // namespace nv::launcher
