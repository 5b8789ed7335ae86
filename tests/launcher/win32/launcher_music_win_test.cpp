// The music of a whole /s run under Wine, heard in the world's PulseAudio
// null sink: an MP3 restarted after it ends, a WAV looped, and the audio
// CD's path with no drive at all (Wine answers "cannot load driver"), where
// the run goes on in silence. Sound files are made with sox and lame, the
// recording is cut into slices and each slice's tone told by sox.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/contract.h"
#include "tests/launcher/win32/launcher_win_support.h"

namespace {

using nvwin::Process;

std::string World(const std::string& name) { return nvwin::UnixWorld() + "/" + name; }

// parec on the null sink's monitor into a raw s16le 44.1 kHz stereo file.
class Recorder {
 public:
  Recorder() : raw_(World("run.raw")) {
    nvwin::Unix(
        "parec --raw --latency-msec=10 -d testsink.monitor --format=s16le --rate=44100 "
        "--channels=2 >" +
        raw_ + " 2>/dev/null & echo $! >" + World("parec.pid"));
  }
  ~Recorder() { nvwin::Unix("kill $(cat " + World("parec.pid") + ") 2>/dev/null"); }
  // Waits until data flows.
  bool Live() const {
    for (int i = 0; i < 300; ++i) {
      if (Seconds() > 0.05) return true;
      Sleep(20);
    }
    return false;
  }
  double Seconds() const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(nvwin::WinPath(raw_).c_str(), GetFileExInfoStandard, &data)) return 0;
    return double(data.nFileSizeLow) / (44100.0 * 4);
  }
  void WaitUntil(double seconds) const {
    for (int i = 0; i < 3000 && Seconds() < seconds; ++i) Sleep(20);
  }
  // The tone of each slice of `step` seconds from `from` to `to`: its
  // frequency, 0 for silence.
  std::vector<int> Tones(double from, double to, double step) const {
    std::string script;
    for (double t = from; t + step <= to + 1e-9; t += step) {
      char range[64];
      std::snprintf(range, sizeof range, "%.3f %.3f", t, step);
      script += "sox -t raw -r 44100 -e signed -b 16 -c 2 " + raw_ + " -n trim " + range +
                " remix 1 stat 2>&1 | awk '/RMS +amplitude/ {r=$3} /Rough +frequency/ {f=$3} "
                "END {print r, f}'\n";
    }
    const std::string out = World("tones.txt");
    nvwin::Unix("{\n" + script + "} >" + out, 60000);
    std::istringstream in(nvwin::ReadBytes(nvwin::WinPath(out)));
    std::vector<int> tones;
    double rms = 0, freq = 0;
    while (in >> rms >> freq) tones.push_back(rms < 0.01 ? 0 : int(std::lround(freq)));
    return tones;
  }

 private:
  std::string raw_;
};

// The slices' tones as the known ones in turn, repeats and silence dropped:
// 440 880 440 ... (-1 for sound that is none of them; a slice across a
// change of tone is none, and is left out).
std::vector<int> Sequence(const std::vector<int>& slices, const std::vector<int>& known) {
  std::vector<int> seq;
  for (int f : slices) {
    if (f == 0) continue;
    int label = -1;
    for (int k : known)
      if (std::abs(f - k) < 0.06 * k) label = k;
    if (label == -1 && !known.empty()) continue;
    if (seq.empty() || seq.back() != label) seq.push_back(label);
  }
  return seq;
}

std::string Show(const std::vector<int>& v) {
  std::string s;
  for (int f : v) s += std::to_string(f) + " ";
  return s;
}

// Tones of the given (frequency, seconds) in turn as a WAV in the world
// (its Unix path).
std::string MakeWav(const std::string& name, const std::vector<std::pair<int, double>>& tones) {
  std::string parts, script;
  int i = 0;
  for (auto [f, s] : tones) {
    const std::string part = World(name + ".part" + std::to_string(i++) + ".wav");
    script += "sox -n -r 44100 -c 2 -b 16 " + part + " synth " + std::to_string(s) + " sine " +
              std::to_string(f) + " gain -6 &&\n";
    parts += " " + part;
  }
  script += "sox" + parts + " " + World(name);
  EXPECT_EQ(nvwin::Unix(script), 0);
  return World(name);
}

class MusicRun : public testing::Test {
 protected:
  // The settings of a run with music, and the run started once the
  // recorder hears the sink.
  void Start(int mode, const std::string& file) {
    nvwin::SetSetting("Num", " 100");
    nvwin::SetSetting("BGM区分", " " + std::to_string(mode));
    nvwin::SetSetting("BGMﾘﾋﾟｰﾄ", " 0");
    nvwin::SetSetting("BGMﾌｧｲﾙ", file);
    ASSERT_TRUE(rec_.Live()) << "the recorder got no data";
    launcher_ = Process::Start(nvwin::LauncherProgram(), "/s");
    ASSERT_NE(nvwin::WaitForWindow(nv::kRendererWindowTitle, 30000), nullptr);
    began_ = rec_.Seconds();
  }

  // A key ends the run; after it, silence.
  void EndAndExpectSilence() {
    nvwin::Unix("xdotool key a");
    EXPECT_EQ(launcher_.Wait(15000), 0);
    const double ended = rec_.Seconds();
    rec_.WaitUntil(ended + 1.5);
    const std::vector<int> after = rec_.Tones(ended + 0.5, ended + 1.5, 0.25);
    EXPECT_EQ(Sequence(after, {}), std::vector<int>{}) << "still playing: " << Show(after);
  }

  // The run's slices of `step` seconds from `from` on, and their tones in
  // turn, after `heard` seconds of it; listened to for up to three times
  // as long only while fewer than `enough` tones have been told apart (the
  // media player may start slowly, and play slowly, on a busy machine).
  void Listen(double from, double step, double heard, const std::vector<int>& known, size_t enough) {
    for (double until = heard; until <= 3 * heard + 1e-9; until += heard / 2) {
      rec_.WaitUntil(began_ + until);
      slices_ = rec_.Tones(began_ + from, began_ + until, step);
      seq_ = Sequence(slices_, known);
      if (seq_.size() >= enough) return;
    }
  }

  Recorder rec_;
  Process launcher_;
  double began_ = 0;
  std::vector<int> slices_, seq_;
};

TEST_F(MusicRun, AnMp3IsRestartedOnceItHasEnded) {
  const std::string wav = MakeWav("tone.wav", {{440, 1.5}, {880, 1.5}});
  // A name that needs CP932, inside the open command's quotes.
  const std::string mp3 = World("曲 ソ表.mp3");
  ASSERT_EQ(nvwin::Unix("lame --quiet -b 128 " + wav + " '" + mp3 + "'"), 0);
  Start(2, nvwin::WinPath(mp3));
  // 3 s of music and up to a second until the restart tick.
  Listen(0.0, 0.25, 8.0, {440, 880}, 3);
  ASSERT_GE(seq_.size(), 3u) << Show(slices_);
  EXPECT_EQ(std::vector<int>(seq_.begin(), seq_.begin() + 3), (std::vector<int>{440, 880, 440}))
      << "played, ended, played again from the start: " << Show(slices_);
  EndAndExpectSilence();
}

TEST_F(MusicRun, AWavLoopsWithoutEnd) {
  const std::string wav = MakeWav("loop.wav", {{440, 0.5}, {880, 0.5}});
  Start(2, nvwin::WinPath(wav));
  Listen(0.5, 0.125, 4.0, {440, 880}, 6);
  // Three loops at least, nothing else between them, and no silence once
  // the music has begun.
  EXPECT_GE(seq_.size(), 6u) << Show(slices_);
  for (size_t i = 1; i < seq_.size(); ++i) EXPECT_NE(seq_[i], seq_[i - 1]) << Show(slices_);
  const auto sounding = std::find_if(slices_.begin(), slices_.end(), [](int f) { return f != 0; });
  EXPECT_EQ(std::count(sounding, slices_.end(), 0), 0) << "a gap: " << Show(slices_);
  EndAndExpectSilence();
}

TEST_F(MusicRun, TheAudioCdWithNoDriveLeavesTheRunGoingInSilence) {
  Start(1, "");
  rec_.WaitUntil(began_ + 3.0);
  const std::vector<int> slices = rec_.Tones(began_, began_ + 3.0, 0.25);
  EXPECT_EQ(Sequence(slices, {}), std::vector<int>{}) << "heard: " << Show(slices);
  EXPECT_TRUE(launcher_.Running()) << "the run ended without a key";
  EXPECT_NE(FindWindowA(nullptr, nv::kRendererWindowTitle), nullptr);
  EndAndExpectSilence();
}

}  // namespace
