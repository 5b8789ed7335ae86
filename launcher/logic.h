#pragma once
// The launcher's decisions, free of any window system so tests call them
// directly: the command line, the mode, the run's liveness poll.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nv {

// What LauncherMain does for a command line.
enum class Mode { Preview, Configure, RunHidePointer, Run, End };

// The argument text after the program's name, as one text: the arguments
// joined by single blanks ("/p 1234" whether it came as one word or two).
QString CommandText(const QStringList& args);

// Second character of the upper-cased text; empty for shorter texts.
QString ModeLetter(const QString& command);

// Mode for the letter (and the text itself: an empty command line runs).
Mode ModeFor(const QString& command);

// Host window number of "/p N": the text from the fourth character on, read
// as a leading number and rounded to 32 bits; 0 when there is none or it
// does not fit.
uint32_t HostWindowNumber(const QString& command);

// "WAV", "MP3" or other: the last three characters of the music file,
// upper-cased.
QString MusicFileType(const QString& bgmFile);

// The run form's liveness poll. The renderer's window appears only some
// time after its process starts, so a poll that finds no window ends the
// run only once the window has been seen, or the renderer is known not to
// be running, or the grace period since its start has passed.
class LivenessPoll {
 public:
  static constexpr int64_t kGraceMs = 10000;

  // The renderer was started at startMs; started is false when it could not
  // be started at all (then nothing is waited for).
  void RendererStarted(int64_t startMs, bool started) {
    startMs_ = startMs;
    started_ = started;
  }

  // One tick: whether the window was found and whether the renderer's
  // process is still alive. True when the run must end.
  bool Tick(int64_t nowMs, bool windowFound, bool processAlive = true);

  bool WindowSeen() const { return seen_; }

 private:
  int64_t startMs_ = 0;
  bool started_ = false;
  bool seen_ = false;
};

}  // namespace nv
