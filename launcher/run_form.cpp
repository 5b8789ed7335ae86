#include "launcher/run_form.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "launcher/music/bgm.h"
#include "launcher/settings.h"
#include "platform/handover.h"
#include "platform/pointer.h"
#include "platform/safe_open.h"
#include "platform/window_find.h"

namespace nv {

namespace {

constexpr const char* kRendererTitle = "Tavorine_VC";
constexpr const char* kRendererFile = "Nivorelle.dll";

// Signals reach the event loop through a pipe, so the end steps run as an
// ordinary event rather than inside a signal handler.
int signalPipe[2] = {-1, -1};

void OnEndSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

// Empty when the folder may not be used.
QString HandoverFile(const char* name) {
  return QFile::decodeName(QByteArray::fromStdString(HandoverPath(name)));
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
  connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { Unload(); });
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
  // No shell and no arguments; the renderer's output is not ours.
  QProcess process;
  process.setProgram(AppPath() + u'/' + QLatin1String(kRendererFile));
  process.setArguments({});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  qint64 pid = 0;
  const bool started = process.startDetached(&pid);
  rendererPid_ = started ? static_cast<pid_t>(pid) : 0;
  return started;
}

void RunForm::Load() {
  SaveMaster(0, HandoverFile(kFrontTextureName));
  SaveMaster(1, HandoverFile(kBackTextureName));
  QThread::msleep(500);
  const bool started = StartRenderer();
  clock_.start();
  poll_.RendererStarted(0, started);

  if (BgmMode == 1) {
    CdOpen();
    timer2_.start();
  }
  if (BgmMode == 2) {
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

bool RunForm::RendererAlive() const {
  // Started detached, it is no child of ours; a zombie whose reaper is slow
  // counts as gone.
  if (rendererPid_ <= 0) return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(rendererPid_));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z';
}

void RunForm::OnTimer3() {
  const bool found = x11::WindowExists(kRendererTitle);
  const bool alive = RendererAlive();
  if (poll_.Tick(clock_.elapsed(), found, alive)) {
    timer3_.stop();
    Unload();
  }
}

void RunForm::Unload() {
  if (timer2_.isActive()) {
    timer2_.stop();
    CdStopClose();
  }
  if (BgmMode == 2) {
    const QString type = MusicFileType(BgmFile);
    if (type == u"WAV") WavStop();
    if (type == u"MP3") {
      timer1_.stop();
      Mp3StopClose();
    }
  }
  if (hidePointer_) x11::ShowPointer(true);
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace nv
