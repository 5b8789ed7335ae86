#include "launcher/qt/run_form.h"

#include <QBuffer>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "launcher/core/forms_rt.h"
#include "launcher/core/settings.h"
#include "launcher/linux/desktop_session.h"
#include "launcher/linux/music_lock.h"
#include "launcher/linux/run_record.h"
#include "platform/contract.h"
#include "platform/handover.h"
#include "platform/program_path.h"
#include "platform/safe_open.h"

namespace nv::launcher {

namespace {

// How long a renderer that has ended its run may hold the keyboard: its
// own limit (2 s) and some slack.
constexpr int kRendererHoldMs = 3000;

// Signals reach the event loop through a pipe, so the end steps run as an
// ordinary event rather than inside a signal handler.
int signalPipe[2] = {-1, -1};
volatile sig_atomic_t caughtSignal = 0;
// Until the renderer starts a run has nothing to end but itself: the
// toolkit still loading would hold an end request back for a third of a
// second.
volatile sig_atomic_t endAtOnce = 0;

[[noreturn]] void EndNow(int) {
  RemoveRunRecord();
  _exit(0);  // as the end steps end
}

void OnEndSignal(int sig) {
  caughtSignal = sig;
  if (endAtOnce) EndBetweenWrites(sig, EndNow);
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

}  // namespace

void CatchEndSignals() {
  if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  endAtOnce = 1;
  struct sigaction sa {};
  sa.sa_handler = OnEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void EndThroughTheEndSteps() { endAtOnce = 0; }

void ReleaseEndSignals() {
  endAtOnce = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
  if (caughtSignal) raise(caughtSignal);
}

RunForm::RunForm(bool hidePointer, QObject* parent) : QObject(parent), steps_(*this, hidePointer) {
  setObjectName(QStringLiteral("Tavorine_S"));
  master_[0] = QImage(QStringLiteral(":/bill/front.jpg"));
  master_[1] = QImage(QStringLiteral(":/bill/back.jpg"));
  clock_.start();

  connect(&musicRestartTimer_, &QTimer::timeout, this, [this] { steps_.OnMusicRestartTimer(); });
  connect(&cdRepeatTimer_, &QTimer::timeout, this, [this] { steps_.OnCdRepeatTimer(); });
  connect(&livenessTimer_, &QTimer::timeout, this, [this] {
    if (steps_.OnLivenessTimer()) steps_.Unload();
  });
  // A test seam, read only when set: end-to-end tests of a renderer that
  // never shows its window need not wait the whole grace period.
  bool ok = false;
  const int graceMs = qEnvironmentVariableIntValue("NV_TEST_RENDERER_GRACE_MS", &ok);
  if (ok && graceMs >= 0) steps_.SetRendererGraceMs(graceMs);
  steps_.Create();
  InstallEndSignals();
}

void RunForm::InstallEndSignals() {
  CatchEndSignals();
  if (signalPipe[0] < 0) return;
  // One caught before the form existed is read here at once.
  signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { Stop(); });
}

void RunForm::SavePicture(int index, const std::string& path) {
  if (index < 0 || index > 1 || master_[index].isNull() || path.empty()) return;
  // 24 bits a pixel, bottom-up rows: what the renderer's reader takes.
  const QImage rgb = master_[index].convertToFormat(QImage::Format_RGB888);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  if (!buffer.open(QIODevice::WriteOnly) || !rgb.save(&buffer, "BMP")) return;
  // Renamed over the old name: a link planted there is replaced, not followed.
  std::string name;
  const Folder folder = OpenFolderOf(FileSystemName(path), &name);
  if (folder.IsOpen())
    WriteFileReplacing(folder, name, std::string_view(bmp.constData(), size_t(bmp.size())));
}

bool RunForm::Pause(int ms) {
  if (signalPipe[0] < 0) {
    QThread::msleep(static_cast<unsigned long>(ms));
    return true;
  }
  // A wait on the signals' pipe, so an end signal cuts it short. Its byte
  // stays there: the pipe's reader does not run again once the run ends.
  const int64_t until = clock_.elapsed() + ms;
  for (int64_t left = ms; left > 0; left = until - clock_.elapsed()) {
    pollfd fd{signalPipe[0], POLLIN, 0};
    const int n = poll(&fd, 1, int(left));
    if (n > 0) return false;
    if (n < 0 && errno != EINTR) {
      QThread::msleep(static_cast<unsigned long>(left));
      break;
    }
  }
  return true;
}

bool RunForm::StartRenderer() {
  // No shell; its error output is ours, so a host's log shows why the screen
  // stayed dark.
  std::vector<std::string> args;
  if (hostWindow_) {
    args = {"--window-id", QStringLiteral("0x%1").arg(hostWindow_, 0, 16).toStdString()};
    args.insert(args.end(), hostArgs_.begin(), hostArgs_.end());
  }
  // From here an end request ends the renderer too: through the end steps.
  EndThroughTheEndSteps();
  if (!renderer_.Start(FileSystemName(RendererPath()), args)) return false;
  // Its run over is seen at once, not at the next poll: the music stops
  // with the key that ended the run.
  if (renderer_.runFd() >= 0) {
    auto* ended = new QSocketNotifier(renderer_.runFd(), QSocketNotifier::Read, this);
    connect(ended, &QSocketNotifier::activated, this, [this, ended] {
      if (!renderer_.RunOver()) return;
      ended->setEnabled(false);
      if (steps_.OnLivenessTimer()) steps_.Unload();
    });
  }
  return true;
}

// A renderer whose run is over (it has closed its stdout) may still hold
// the keyboard until the key that ended it is released: for the run it has
// gone.
bool RunForm::RendererAlive() { return !renderer_.RunOver(); }

bool RunForm::RendererWindowFound() {
  // A hosted renderer has no window of its own to look for: its process is
  // the run.
  if (hostWindow_) return !renderer_.RunOver();
  return !renderer_.RunOver() && CurrentSession().RendererWindowOpen();
}

void RunForm::EndRenderer(int graceMs) { renderer_.End(graceMs); }

// The end steps' last call before the process ends (no exit handlers run).
// A renderer that ended its run by itself is let go on its own: it keeps
// the key that ended the run from the desktop until that key is released
// (2 s at most).
void RunForm::KillRenderer() {
  if (renderer_.RunOver()) renderer_.WaitEnd(kRendererHoldMs);
  renderer_.Kill();
  RemoveRunRecord();
  // Else a crash would look like a run ended by a key.
  if (const int sig = renderer_.CrashSignal()) {
    const char* abbrev = sigabbrev_np(sig);
    std::fprintf(stderr, "%s: the renderer %s died on signal SIG%s (%s)\n", kLauncherFileName,
                 kRendererFileName, abbrev ? abbrev : std::to_string(sig).c_str(), strsignal(sig));
    rt::SetEndStatus(1);
  }
}

int64_t RunForm::NowMs() { return clock_.elapsed(); }

QTimer& RunForm::TimerFor(Timer timer) {
  switch (timer) {
    case Timer::Mp3: return musicRestartTimer_;
    case Timer::Cd: return cdRepeatTimer_;
    case Timer::Liveness: break;
  }
  return livenessTimer_;
}

void RunForm::StartTimer(Timer timer, int intervalMs) { TimerFor(timer).start(intervalMs); }

void RunForm::StopTimer(Timer timer) { TimerFor(timer).stop(); }

bool RunForm::TimerActive(Timer timer) { return TimerFor(timer).isActive(); }

bool RunForm::MusicAllowed() { return !hostWindow_ || TakeMusicLock(); }

void RunForm::ShowPointer() { CurrentSession().ShowPointer(); }

}  // namespace nv::launcher
