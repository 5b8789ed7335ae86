#pragma once
// The run form Tavorine_S as steps, the same on every system: the front end
// gives it timers, the pictures, the renderer's process and the pointer,
// and calls back into it when a timer fires.
#include <cstdint>
#include <string>

#include "launcher/run/liveness.h"

namespace nv::launcher {

class RunServices {
 public:
  // The run form's three timers.
  enum class Timer {
    Mp3 = 1,       // 1000 ms: restarts an MP3 that has ended
    Cd = 2,        // 200 ms: keeps the audio CD playing
    Liveness = 3,  // 500 ms: ends the run once the renderer is gone
  };

  virtual ~RunServices() = default;

  // Writes bill picture index (0 front, 1 back) as a 24-bit bottom-up BMP
  // at path (UTF-8), replacing what is there without following a link.
  virtual void SavePicture(int index, const std::string& path) = 0;
  // Waits ms; false as soon as an end request comes (the wait ends then).
  virtual bool Pause(int ms) = 0;
  // The renderer beside the launcher (into the host's window in a hosted
  // run). False when it could not be started.
  virtual bool StartRenderer() = 0;
  virtual bool RendererAlive() = 0;
  // Whether the renderer's window exists (in a hosted run: its process).
  virtual bool RendererWindowFound() = 0;
  // Asks the renderer to end and waits up to graceMs before killing it.
  virtual void EndRenderer(int graceMs) = 0;
  virtual void KillRenderer() = 0;
  // A steady clock in milliseconds.
  virtual int64_t NowMs() = 0;
  virtual void StartTimer(Timer timer, int intervalMs) = 0;
  virtual void StopTimer(Timer timer) = 0;
  virtual bool TimerActive(Timer timer) = 0;
  // False when another instance of a hosted run plays the music already.
  virtual bool MusicAllowed() = 0;
  virtual void ShowPointer() = 0;
};

class RunSteps {
 public:
  // hidePointer: the pointer was hidden at start-up and is shown at the end.
  RunSteps(RunServices& services, bool hidePointer);

  // The form's creation: the liveness timer starts (its first tick comes once the load
  // steps have returned to the event loop).
  void Create();
  // The load steps: pictures, pause, renderer, music. An end request
  // during the pause ends the run there.
  void Load();

  // A hosted run: the renderer starts as soon as the pictures are written,
  // without the pause. Before Load.
  void SkipPause() { pause_ = false; }

  // How long the liveness poll waits for the renderer's first window
  // (LivenessPoll::kGraceMs unless set, before Load).
  void SetRendererGraceMs(int64_t graceMs) { poll_.SetGraceMs(graceMs); }

  void OnMusicRestartTimer();
  void OnCdRepeatTimer();
  // True when the run must end (the front end then calls Unload).
  bool OnLivenessTimer();

  // Ending on request (a signal, a host's window closed): the renderer
  // first, then the end steps.
  [[noreturn]] void Stop();
  // The end steps, then the process ends.
  [[noreturn]] void Unload();

 private:
  RunServices& services_;
  bool hidePointer_;
  bool music_ = true;
  bool pause_ = true;
  int64_t startMs_ = 0;
  LivenessPoll poll_;
};

}  // namespace nv::launcher
