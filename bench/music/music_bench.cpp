// Background-music figures, measured on what the null sink really played:
//  - time from the start of a /s run (launcher started) to the first sound;
//  - time from Mp3OpenPlay / WavPlayLoop / the first CD tick to the first sound;
//  - the launcher's CPU share while each kind of music plays.
// Run under a private X server and sound server: ./dev bench.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/music/bgm.h"
#include "platform/contract.h"
#include "tests/support/music_support.h"

using namespace musictest;

using namespace nv::launcher;

namespace {

// Seconds from `from` to the first sample louder than -40 dB, or -1.
double FirstSound(const std::string& raw, double from) {
  std::ifstream in(raw, std::ios::binary);
  in.seekg(std::streamoff(from * 44100) * 4);
  int16_t s[2];
  long frame = 0;
  while (in.read(reinterpret_cast<char*>(s), sizeof s)) {
    if (std::abs(s[0]) > 328) return frame / 44100.0;
    ++frame;
  }
  return -1;
}

void Stats(const char* what, std::vector<double> v, const char* unit, double scale) {
  std::sort(v.begin(), v.end());
  if (v.empty()) {
    std::printf("%-46s no data\n", what);
    return;
  }
  std::printf("%-46s median %7.1f %s  (min %.1f, max %.1f, n=%zu)\n", what, v[v.size() / 2] * scale,
              unit, v.front() * scale, v.back() * scale, v.size());
}

struct Kind {
  const char* name;
  int mode, repeat;
  std::string file;
};

void SetUpKind(const Kind& k) {
  SetSetting("Num", " 100");
  SetSetting("BGM区分", " " + std::to_string(k.mode));
  SetSetting("BGMﾘﾋﾟｰﾄ", " " + std::to_string(k.repeat));
  SetSetting("BGMﾌｧｲﾙ", k.file);
}

void WholeRun(const Kind& k, int runs) {
  SetUpKind(k);
  std::vector<double> first, cpu;
  for (int r = 0; r < runs; ++r) {
    Recorder rec(std::string("bench_run_") + k.name + ".raw");
    if (!rec.Live()) continue;
    double spawnAt = rec.Seconds();
    nvtest::Proc launcher = nvtest::Spawn({nvtest::LauncherProgram(), "/s"});
    unsigned long w = nvtest::WaitForWindow(nv::kRendererWindowTitle, 30000);
    nvtest::SleepMs(1500);
    // CPU over 5 s of music, once the start-up is behind.
    double c0 = nvtest::CpuSeconds(launcher.pid());
    auto t0 = std::chrono::steady_clock::now();
    nvtest::SleepMs(5000);
    double c1 = nvtest::CpuSeconds(launcher.pid());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu.push_back((c1 - c0) / wall);
    if (w) nvtest::Sh("xdotool key --window " + std::to_string(w) + " a >/dev/null 2>&1");
    launcher.Wait(15000);
    rec.Stop();
    double f = FirstSound(rec.path(), spawnAt);
    if (f >= 0) first.push_back(f);
  }
  Stats((std::string("run start to first sound, ") + k.name).c_str(), first, "ms", 1000);
  Stats((std::string("launcher CPU while playing, ") + k.name).c_str(), cpu, "% of a core", 100);
}

void InProcess(const Kind& k, int runs) {
  std::vector<double> first;
  for (int r = 0; r < runs; ++r) {
    Recorder rec(std::string("bench_call_") + k.name + ".raw");
    if (!rec.Live()) continue;
    double at = rec.Seconds();
    if (k.mode == 1) {
      CdOpen();
      CdRepeatTick(int16_t(k.repeat));
    } else if (k.file.ends_with(".mp3")) {
      Mp3OpenPlay(k.file);
    } else {
      WavPlayLoop(k.file);
    }
    nvtest::SleepMs(1000);
    if (k.mode == 1)
      CdStopClose();
    else if (k.file.ends_with(".mp3"))
      Mp3StopClose();
    else
      WavStop();
    rec.Stop();
    double f = FirstSound(rec.path(), at);
    if (f >= 0) first.push_back(f);
  }
  Stats((std::string("start call to first sound, ") + k.name).c_str(), first, "ms", 1000);
}

}  // namespace

int main() {
  nvtest::WorldDir();  // writes the settings file: only inside a world
  std::string mp3 = MakeMp3("bench.mp3", {{440, 30}});
  std::string wav = MakeWav("bench.wav", {{440, 1.0}});
  SetSetting("CDDevice", WriteCdImage(nvtest::TmpDir(), {440, 660}, 10.0));
  const Kind kinds[] = {{"MP3", 2, 0, mp3}, {"WAV", 2, 0, wav}, {"CD", 1, 0, ""}};
  for (const Kind& k : kinds) InProcess(k, 5);
  for (const Kind& k : kinds) WholeRun(k, 3);
  return 0;
}
