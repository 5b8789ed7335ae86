// The frame clock through its seam (counter ticks in, the frame's step out)
// and what its steps do to the bills: the 2^32 ms mark, stalls, a counter
// that goes back, counters of every speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "renderer/scene/scene_clock.h"
#include "renderer/scene/simulation.h"

namespace nv::renderer {
namespace {

constexpr int64_t kMark = int64_t(1) << 32;  // milliseconds: 49.7 days

// Frames of one kind: each moves the counter on by ticks (back when
// negative) and should step the scene by about step seconds.
struct Frames {
  int count;
  int64_t ticks;
  double step;
};

// A run of 300 bills driven by the clock, frame after frame, as the
// renderer drives them.
class ClockedRun {
 public:
  ClockedRun(int64_t frequency, int64_t start) : sim_(std::make_unique<Simulation>()) {
    StartFrameClock(clock_, frequency, start);
    counter_ = start;
    sim_->BillCount = 300;
    InitDrift(*sim_, 30);
    for (int i = 0; i < sim_->BillsInPlay(); ++i) SpawnBill(*sim_, i, false);
  }

  // One frame; its step.
  float Frame(int64_t ticks) {
    counter_ += ticks;
    ReadFrameClock(clock_, counter_);
    const float dt = StepFrameClock(clock_);
    const std::vector<float> ages = Ages();
    UpdateDrift(*sim_, 30, dt);
    UpdateBills(*sim_, dt);
    for (size_t i = 0; i < ages.size(); ++i) {
      if (sim_->BillPool[i].age < ages[i]) respawned_[i] = true;
    }
    return dt;
  }

  // Which bills were recycled since the last call.
  std::vector<bool> TakeRespawned() {
    std::vector<bool> r = respawned_;
    respawned_.assign(size_t(sim_->BillsInPlay()), false);
    return r;
  }

  // The first bill outside the scene (age 0 to 1.4, height -1 to 2), or -1.
  int Stray() const {
    for (int i = 0; i < sim_->BillsInPlay(); ++i) {
      const Bill& b = sim_->BillPool[i];
      if (!(b.age >= 0 && b.age <= 1.4f && b.y >= -1 && b.y <= 2)) return i;
    }
    return -1;
  }
  const Bill& bill(int i) const { return sim_->BillPool[i]; }

 private:
  std::vector<float> Ages() const {
    std::vector<float> a;
    for (int i = 0; i < sim_->BillsInPlay(); ++i) a.push_back(sim_->BillPool[i].age);
    return a;
  }

  std::unique_ptr<Simulation> sim_;
  FrameClock clock_;
  int64_t counter_ = 0;
  std::vector<bool> respawned_ = std::vector<bool>(300, false);
};

TEST(SceneClock, StepsStaySaneAndBillsKeepComing) {
  constexpr int64_t kUs = 1000000, kQpc = 10000000, kGhz = 3000000000;
  // Seconds to just before the mark, in ticks of each counter.
  auto beforeMark = [](int64_t f, double seconds) {
    return int64_t((double(kMark) / 1000 - seconds) * double(f));
  };
  const struct {
    const char* name;
    int64_t frequency;
    int64_t start;  // the counter at StartFrameClock
    std::vector<Frames> frames;
  } cases[] = {
      {"60 fps from the start", kUs, 0, {{720, 16667, 1 / 60.0}}},
      {"1 fps (MaxFps=1)", kUs, 5, {{15, kUs, 1.0}}},
      {"200 fps, 10 MHz counter", kQpc, 987654321, {{2400, 50000, 0.005}}},
      // A run 2 s short of the mark (that far in one frame is a stall),
      // then over it at 60 fps: about 120 frames before, 600 after.
      {"over 2^32 ms, 1 MHz counter (Linux)",
       kUs,
       1000,
       {{1, beforeMark(kUs, 2), kMaxFrameStepSeconds}, {720, 16667, 1 / 60.0}}},
      {"over 2^32 ms, 10 MHz counter (Windows)",
       kQpc,
       42,
       {{1, beforeMark(kQpc, 2), kMaxFrameStepSeconds}, {720, 166667, 1 / 60.0}}},
      // ticks * 1000 passes 2^63 after 35.6 days at 3 GHz.
      {"ticks * 1000 past 2^63, 3 GHz counter",
       kGhz,
       0,
       {{1, INT64_MAX / 1000 - 2 * kGhz, kMaxFrameStepSeconds}, {720, 50000000, 1 / 60.0}}},
      {"over 2^33 ms, 1 MHz counter",
       kUs,
       0,
       {{1, 2 * beforeMark(kUs, 1), kMaxFrameStepSeconds}, {720, 16667, 1 / 60.0}}},
      {"a stall of an hour",
       kUs,
       0,
       {{60, 16667, 1 / 60.0}, {1, 3600 * kUs, kMaxFrameStepSeconds}, {720, 16667, 1 / 60.0}}},
      {"a stall just over the longest step",
       kUs,
       0,
       {{60, 16667, 1 / 60.0}, {1, 2100000, kMaxFrameStepSeconds}, {720, 16667, 1 / 60.0}}},
      {"a stall just inside it",
       kUs,
       0,
       {{60, 16667, 1 / 60.0}, {1, 1900000, 1.9}, {720, 16667, 1 / 60.0}}},
      {"the counter goes back 10 s",
       kUs,
       0,
       {{600, 16667, 1 / 60.0}, {1, -10 * kUs, 0.0}, {720, 16667, 1 / 60.0}}},
      {"the counter reads before the start", kUs, 5 * kUs, {{1, -kUs, 0.0}, {720, 16667, 1 / 60.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClockedRun run(c.frequency, c.start);
    // A lambda, so that a case's first failure ends that case only.
    [&] {
      int frame = 0;
      for (const Frames& f : c.frames) {
        run.TakeRespawned();
        for (int i = 0; i < f.count; ++i) {
          ++frame;
          const float dt = run.Frame(f.ticks);
          // The counter ticks each step exactly; the clock counts whole ms.
          ASSERT_NEAR(dt, f.step, 0.0011) << "frame " << frame;
          const int stray = run.Stray();
          ASSERT_EQ(stray, -1) << "frame " << frame << ": bill " << stray << " at y "
                               << run.bill(stray).y << ", age " << run.bill(stray).age;
        }
      }
      // The last frames span 12 s or more, longer than a bill lives: every
      // one of them came round again.
      const std::vector<bool> respawned = run.TakeRespawned();
      int stale = 0;
      for (bool r : respawned) stale += !r;
      EXPECT_EQ(stale, 0);
    }();
  }
}

// Below 49.7 days the clock is the 32-bit millisecond count it replaces,
// step for step, to the bit: what a run draws then does not change.
TEST(SceneClock, ShortRunsStepAsTheThirtyTwoBitCount) {
  std::mt19937_64 random(7);
  for (int64_t frequency : {int64_t(1000000), int64_t(10000000)}) {
    for (double startDays : {0.0, 1.0, 49.0}) {
      SCOPED_TRACE(std::to_string(frequency) + " Hz, from day " + std::to_string(startDays));
      FrameClock clock;
      const int64_t clockStart = 1234567;
      StartFrameClock(clock, frequency, clockStart);
      int64_t now = clockStart + int64_t(startDays * 86400 * double(frequency));
      double prev = 0.0;
      // From 5 ms to 1 s a frame: 200 to 1 fps.
      std::uniform_int_distribution<int64_t> step(frequency / 200, frequency);
      for (int frame = 0; frame < 20000; ++frame) {
        now += step(random);
        ReadFrameClock(clock, now);
        const uint32_t ms = uint32_t((now - clockStart) * 1000 / frequency);
        ASSERT_LT((now - clockStart) * 1000 / frequency, kMark);
        const double t = double(ms) * double(0.001f);
        const float want = float(t - prev);
        prev = t;
        ASSERT_EQ(clock.FrameClockMs, int64_t(ms));
        // A run joined days after its start: its first step is a stall.
        if (frame == 0 && startDays > 0) {
          StepFrameClock(clock);
          continue;
        }
        const float got = StepFrameClock(clock);
        ASSERT_EQ(got, want) << "frame " << frame;
      }
    }
  }
}

}  // namespace
}  // namespace nv::renderer
