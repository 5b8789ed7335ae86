#pragma once
// Shared pieces of the music tests: sound files and a CD image made at test
// time, the settings file, and recording what the null sink really played.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/nvtest.h"

namespace musictest {

// A 16-bit stereo WAV of the given (frequency, seconds) tones in turn.
std::string MakeWav(const std::string& name, const std::vector<std::pair<int, double>>& tones);
// The same as an MP3 (lame).
std::string MakeMp3(const std::string& name, const std::vector<std::pair<int, double>>& tones);

// A BIN/CUE image in dir: one audio track per frequency, each `seconds`
// long, raw 16-bit 44.1 kHz stereo little-endian. The .cue path.
std::string WriteCdImage(const std::string& dir, const std::vector<int>& freqs, double seconds);

// Writes key=value into [Section] of the settings file (UTF-8 in, CP932 out).
void SetSetting(const std::string& key, const std::string& value);

// parec on the null sink's monitor, raw s16le 44.1 kHz stereo into a file.
class Recorder {
 public:
  explicit Recorder(const std::string& name);
  ~Recorder();
  // Waits until data flows; false when the recorder never got going.
  bool Live();
  double Seconds() const;  // recorded so far
  void Stop();
  const std::string& path() const { return path_; }

 private:
  void Start();
  std::string path_;
  nvtest::Proc proc_;
};

struct Window {
  double start = 0;
  double rms = 0;
  double freq = 0;
};
// Slices of `step` seconds from `from` to the end of the recording (sox stat).
std::vector<Window> Analyse(const std::string& raw, double from, double step);

// Nearest of the tones within 6 %, 0 for silence, -1 for anything else.
int Label(const Window& w, const std::vector<int>& tones);
// The labels with repeats, silence and unknowns dropped: 440 880 440 ...
std::vector<int> Sequence(const std::vector<Window>& ws, const std::vector<int>& tones);
std::string Show(const std::vector<Window>& ws, const std::vector<int>& tones);

// Whether the sound server still has a playback stream from any client.
int SinkInputs();

}  // namespace musictest
