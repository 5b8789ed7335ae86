// UpdateBills over a full pool: time per call and per bill, and heap
// allocations per call (there should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "renderer/scene/simulation.h"

namespace {
std::atomic<long> allocations{0};
nv::renderer::Simulation sim;  // static, as the program keeps its scene
}  // namespace

// Counts every allocation of the process through the global operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

static void BM_UpdateBills(benchmark::State& state) {
  sim = nv::renderer::Simulation{};
  sim.BillCount = int(state.range(0));
  for (int i = 0; i < sim.BillCount; ++i) nv::renderer::SpawnBill(sim, i, false);
  const float dt = 1.0f / 60;
  const long before = allocations.load();
  for (auto _ : state) {
    nv::renderer::UpdateBills(sim, dt);
    benchmark::ClobberMemory();
  }
  const long allocs = allocations.load() - before;
  state.counters["per_bill"] = benchmark::Counter(double(sim.BillCount),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
  state.counters["allocs_per_call"] = double(allocs) / double(state.iterations());
}
BENCHMARK(BM_UpdateBills)->Arg(5000)->Arg(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
