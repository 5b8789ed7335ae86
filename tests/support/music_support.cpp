/*
 * Turns tones of known pitch into sound files or a disc image, records what the sink plays, and
 * reads the recording back as a list of those tones. Recorder starts on construction; Live belongs
 * before the playback under test, because it may start over with an empty file. After Stop,
 * Analyse cuts the recording into slices, and Label names each slice's tone for Sequence and Show.
 * Output of sox stat and pactl passes through one shared capture file, so those calls must not
 * overlap.
 */
#include "tests/support/music_support.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/settings_schema.h"

namespace musictest {

namespace {
std::string Tmp(const std::string& name) { return nvtest::TmpDir() + "/" + name; }

long FileSize(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

// A shell word.
std::string Q(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Captures stderr too, because sox prints its stat figures there.
std::string Capture(const std::string& cmd) {
  std::string out = Tmp("capture.txt");
  nvtest::Sh(cmd + " >" + out + " 2>&1");
  return nvtest::ReadFile(out);
}
}  // namespace

std::string MakeWav(const std::string& name, const std::vector<std::pair<int, double>>& tones) {
  std::string parts;
  int i = 0;
  for (auto [f, s] : tones) {
    std::string part = Tmp(name + ".part" + std::to_string(i++) + ".wav");
    nvtest::Sh("sox -n -r 44100 -c 2 -b 16 " + Q(part) + " synth " + std::to_string(s) + " sine " +
               std::to_string(f) + " gain -6");
    parts += " " + Q(part);
  }
  std::string out = Tmp(name);
  if (tones.size() == 1)
    nvtest::Sh("mv" + parts + " " + Q(out));
  else
    nvtest::Sh("sox" + parts + " " + Q(out));
  return out;
}

std::string MakeMp3(const std::string& name, const std::vector<std::pair<int, double>>& tones) {
  std::string wav = MakeWav(name + ".wav", tones);
  std::string out = Tmp(name);
  nvtest::Sh("lame --quiet -b 128 " + Q(wav) + " " + Q(out));
  return out;
}

std::string WriteCdImage(const std::string& dir, const std::vector<int>& freqs, double seconds) {
  // A CD second is 75 sectors of 588 stereo frames, 44100 in all. Part sectors are cut off: 0.5 s
  // gives 37 sectors, 21756 frames.
  const int sectors = int(seconds * 75);
  const int frames = sectors * 588;
  std::string bin;
  std::ostringstream cue;
  cue << "FILE \"disc.bin\" BINARY\r\n";
  for (size_t t = 0; t < freqs.size(); ++t) {
    long start = long(t) * sectors;
    cue << "  TRACK " << (t < 9 ? "0" : "") << t + 1 << " AUDIO\r\n";
    char idx[32];
    // Minutes, seconds and sectors, with 4500 sectors to the minute: start 4660 becomes 01:02:10.
    std::snprintf(idx, sizeof idx, "%02ld:%02ld:%02ld", start / 4500, (start / 75) % 60, start % 75);
    cue << "    INDEX 01 " << idx << "\r\n";
    for (int i = 0; i < frames; ++i) {
      int16_t v = int16_t(std::lround(10000 * std::sin(2 * M_PI * freqs[t] * i / 44100.0)));
      for (int ch = 0; ch < 2; ++ch) {
        bin += char(v & 0xff);
        bin += char((v >> 8) & 0xff);
      }
    }
  }
  nvtest::WriteFile(dir + "/disc.bin", bin);
  nvtest::WriteFile(dir + "/disc.cue", cue.str());
  return dir + "/disc.cue";
}

void SetSetting(const std::string& key, const std::string& value) {
  nv::CreateHandoverFolder();
  nv::profile::WriteString(nv::settings::kSection, *nv::Utf8ToCp932(key), *nv::Utf8ToCp932(value),
                           nv::HandoverPath(nv::kSettingsFileName));
}

Recorder::Recorder(const std::string& name) : path_(Tmp(name)) { Start(); }

void Recorder::Start() {
  nvtest::Sh("rm -f " + Q(path_));
  // exec lets parec take over the shell's pid, so that Kill reaches the recorder itself.
  proc_ = nvtest::Spawn({"/bin/sh", "-c",
                         "exec parec --raw --latency-msec=10 -d testsink.monitor --format=s16le "
                         "--rate=44100 --channels=2 > " +
                             Q(path_)});
}

// Each attempt waits about 4 s for more than 4096 bytes, some 23 ms of sound, then kills the
// recorder and starts afresh, losing what was recorded.
bool Recorder::Live() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (int i = 0; i < 200; ++i) {
      if (FileSize(path_) > 4096) return true;
      nvtest::SleepMs(20);
    }
    proc_.Kill();
    proc_.Wait(2000);
    Start();
  }
  return false;
}

double Recorder::Seconds() const { return FileSize(path_) / (44100.0 * 4); }

void Recorder::Stop() {
  if (proc_.pid() > 0 && proc_.Running()) {
    proc_.Kill(15);
    proc_.Wait(3000);
  }
}

Recorder::~Recorder() { Stop(); }

std::vector<Window> Analyse(const std::string& raw, double from, double step) {
  std::vector<Window> ws;
  double total = FileSize(raw) / (44100.0 * 4);
  // Whole slices only, so a shorter tail is dropped; 1e-9 keeps rounding in t from losing the last
  // whole one.
  for (double t = from; t + step <= total + 1e-9; t += step) {
    char range[64];
    std::snprintf(range, sizeof range, "%.3f %.3f", t, step);
    std::string out = Capture("sox -t raw -r 44100 -e signed -b 16 -c 2 " + Q(raw) + " -n trim " +
                              range + " remix 1 stat");
    Window w;
    w.start = t;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      // A figure that sox does not print stays 0, and an rms of 0 reads as silence in Label.
      auto value = [&](const char* label, double& v) {
        if (line.rfind(label, 0) == 0) v = std::atof(line.substr(line.find(':') + 1).c_str());
      };
      value("RMS     amplitude", w.rms);
      value("Rough   frequency", w.freq);
    }
    ws.push_back(w);
  }
  return ws;
}

int Label(const Window& w, const std::vector<int>& tones) {
  if (w.rms < 0.01) return 0;
  // The band is 6 % of the tone, so 440 takes 413.6 to 466.4, ends excluded; where bands overlap,
  // the earlier tone in the list wins.
  for (int f : tones)
    if (std::fabs(w.freq - f) < 0.06 * f) return f;
  return -1;
}

std::vector<int> Sequence(const std::vector<Window>& ws, const std::vector<int>& tones) {
  std::vector<int> seq;
  for (const Window& w : ws) {
    int l = Label(w, tones);
    // Silent and unknown slices leave the last tone in place: labels 440 440 0 440 -1 880 give 440
    // 880, so a tone resumed after a pause is not listed twice.
    if (l > 0 && (seq.empty() || seq.back() != l)) seq.push_back(l);
  }
  return seq;
}

std::string Show(const std::vector<Window>& ws, const std::vector<int>& tones) {
  std::ostringstream o;
  for (const Window& w : ws) {
    int l = Label(w, tones);
    // Unlike Sequence this keeps every slice, with its measured frequency: 440(441) for a match,
    // .(0) for silence, ?(612) for no match.
    o << (l == 0 ? "." : l < 0 ? "?" : std::to_string(l)) << "(" << int(w.freq) << ") ";
  }
  return o.str();
}

int SinkInputs() {
  std::string out = Capture("pactl list short sink-inputs");
  int n = 0;
  for (char c : out) n += c == '\n';
  return n;
}

}  // namespace musictest
