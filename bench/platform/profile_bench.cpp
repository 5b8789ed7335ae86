// A key read from settings files of growing size: the time per byte stays
// flat (one pass, no copy of the lines), and a file beyond the cap costs
// next to nothing, however large.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/profile.h"

namespace {

// Blank lines first, the key last: the reader must walk the whole file.
std::string Contents(size_t bytes) {
  const std::string tail = "Num= 300\r\n";
  std::string s = "[Section]\r\n";
  s.resize(bytes - tail.size(), '\n');
  return s + tail;
}

std::string FileOf(size_t bytes) {
  const char* t = std::getenv("TMPDIR");
  const std::string path = std::string(t && *t ? t : "/tmp") + "/nv-profile-bench." +
                           std::to_string(getpid()) + "." + std::to_string(bytes) + ".ini";
  std::ofstream(path, std::ios::binary) << Contents(bytes);
  return path;
}

void BM_FindValue(benchmark::State& state) {
  const std::string contents = Contents(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nv::profile::FindValue(contents, "Section", "Num"));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FindValue)->RangeMultiplier(4)->Range(4 << 10, 1 << 20);

void BM_GetIntFromFile(benchmark::State& state) {
  const std::string path = FileOf(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nv::profile::GetInt("Section", "Num", 2000, path));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  unlink(path.c_str());
}
// 64 MiB is beyond the cap: read as missing without reading it.
BENCHMARK(BM_GetIntFromFile)->Arg(64 << 10)->Arg(1 << 20)->Arg(64 << 20);

}  // namespace

BENCHMARK_MAIN();
