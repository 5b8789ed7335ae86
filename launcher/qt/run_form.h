#pragma once
// The hidden run form Tavorine_S on Qt: timers, the bill pictures, the
// renderer's process and the X11 lookups for the run's steps.
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/run/run_steps.h"
#include "launcher/linux/renderer_process.h"

class QSocketNotifier;

namespace nv::launcher {

// Catches SIGTERM, SIGINT and SIGHUP from now on. Until the renderer
// starts, one ends the process at once (its note for --stop removed), yet
// never in the middle of a file's replacement; from then on through the
// run form's end steps.
void CatchEndSignals();
// From now on an end signal ends the run through the run form's end steps.
void EndThroughTheEndSteps();
// The signals' default action again, for a run that ends before its form:
// one caught meanwhile takes effect now.
void ReleaseEndSignals();

class RunForm : public QObject, private RunServices {
  Q_OBJECT
 public:
  // hidePointer: the pointer was hidden at start-up and is shown at the end.
  explicit RunForm(bool hidePointer, QObject* parent = nullptr);

  // A hosted run: the renderer draws into this window, and its process
  // alone tells whether the run goes on (and it starts without the pause);
  // rendererArgs follow its window id. Before Load.
  void HostIn(uint32_t window, std::vector<std::string> rendererArgs = {}) {
    hostWindow_ = window;
    hostArgs_ = std::move(rendererArgs);
    steps_.SkipPause();
  }

  // The load steps: textures, pause (not in a hosted run), renderer, music.
  void Load() { steps_.Load(); }

  // Ending on request (a signal, our own window closed): the renderer
  // first, then the end steps.
  [[noreturn]] void Stop() { steps_.Stop(); }

 private:
  void SavePicture(int index, const std::string& path) override;
  bool Pause(int ms) override;
  bool StartRenderer() override;
  bool RendererAlive() override;
  bool RendererWindowFound() override;
  void EndRenderer(int graceMs) override;
  void KillRenderer() override;
  int64_t NowMs() override;
  void StartTimer(Timer timer, int intervalMs) override;
  void StopTimer(Timer timer) override;
  bool TimerActive(Timer timer) override;
  bool MusicAllowed() override;
  void ShowPointer() override;

  QTimer& TimerFor(Timer timer);
  void InstallEndSignals();

  RunSteps steps_;
  QImage master_[2];
  QTimer musicRestartTimer_, cdRepeatTimer_, livenessTimer_;
  QElapsedTimer clock_;
  launcher::RendererProcess renderer_;
  uint32_t hostWindow_ = 0;
  std::vector<std::string> hostArgs_;
  QSocketNotifier* signalNotifier_ = nullptr;
};

}  // namespace nv::launcher
