#pragma once
// The hidden run form Tavorine_S: hands the run to the renderer, keeps the
// music going and ends the launcher once the renderer's window is gone.
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <cstdint>

#include "launcher/liveness.h"
#include "launcher/renderer_process.h"

class QSocketNotifier;

namespace nv::launcher {

class RunForm : public QObject {
  Q_OBJECT
 public:
  // hidePointer: the pointer was hidden at start-up and is shown at the end.
  explicit RunForm(bool hidePointer, QObject* parent = nullptr);

  // A hosted run: the renderer draws into this window, and its process
  // alone tells whether the run goes on. Before Load.
  void HostIn(uint32_t window) { hostWindow_ = window; }

  // The load steps: textures, pause, renderer, music.
  void Load();

  // Ending on request (a signal, our own window closed): the renderer
  // first, then the end steps.
  [[noreturn]] void Stop();

  // Unloading the form: the end steps, then the process ends.
  [[noreturn]] void Unload();

 private:
  // Timer1, every 1000 ms while an MP3 plays: restarts it once it has ended.
  void OnTimer1();
  // Timer2, every 200 ms while an audio CD is used: keeps the disc playing
  // (the chosen track again, or from the start) until the CD gives up.
  void OnTimer2();
  // Timer3, every 500 ms from the form's creation: the liveness poll; ends
  // the run once the renderer's window is gone.
  void OnTimer3();
  void SaveMaster(int index, const QString& path);
  bool StartRenderer();
  void InstallEndSignals();

  bool hidePointer_;
  QImage master_[2];
  QTimer timer1_, timer2_, timer3_;
  QElapsedTimer clock_;
  LivenessPoll poll_;
  launcher::RendererProcess renderer_;
  uint32_t hostWindow_ = 0;
  bool music_ = true;  // false in a hosted run that another instance plays for
  QSocketNotifier* signalNotifier_ = nullptr;
};

}  // namespace nv::launcher
