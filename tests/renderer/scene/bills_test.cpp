// The random source, spawning, the per-frame update rules and settling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "renderer/scene/simulation.h"

namespace nv::renderer {
namespace {

// The generator's first values from state 1, as every run draws them.
const int kFirstValues[] = {41,    18467, 6334,  26500, 19169, 15724,
                            11478, 29358, 26962, 24464, 5705,  28145};
// frand(x) is the drawn integer times x times this factor: 41 with x = 3 gives about 0.00375.
constexpr double kC = 0.0000305185;

class BillsTest : public ::testing::Test {
 protected:
  // With a count of 1, UpdateBills works on slot 0 and leaves slot 1 free for a record to compare
  // against.
  void SetUp() override { sim.BillCount = 1; }
  Simulation sim;  // fresh for every test
};

TEST_F(BillsTest, GeneratorStartsWithTheFixedSequence) {
  for (int v : kFirstValues) EXPECT_EQ(sim.Random.NextRandom(), v);
  // sim.Random has already moved twelve values on, so the scaled draws need a source back at the
  // start.
  RandomSource fresh;
  EXPECT_DOUBLE_EQ(fresh.frand(3), 41 * 3 * kC);
  EXPECT_DOUBLE_EQ(fresh.frand(1.4), 18467 * 1.4 * kC);
}

TEST_F(BillsTest, LargestValueStaysBelowX) {
  // The constant as written: the largest value is 0.9999997 x, not x.
  RandomSource r;
  // Each round peeks with a copy, which has its own state, and advances r only if the peeked value
  // is not the largest. The loop thus stops with r one draw before 32767. If a million draws never
  // met it, the assertion after the loop fails.
  for (int i = 0; i < 1 << 20; ++i) {
    RandomSource next = r;
    if (next.NextRandom() == 32767) break;
    r.NextRandom();
  }
  RandomSource next = r;
  ASSERT_EQ(next.NextRandom(), 32767);
  // 32767 * 0.0000305185 is about 0.99999969, which lies between the two bounds below.
  const double largest = r.frand(1);
  EXPECT_LT(largest, 1.0);
  EXPECT_GT(largest, 0.9999996);
}

TEST_F(BillsTest, FreshSourcesDrawTheSameSequence) {
  RandomSource a, b;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextRandom(), b.NextRandom());
  for (int i = 0; i < 100000; ++i) {
    const int v = a.NextRandom();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

TEST_F(BillsTest, SpawnDrawsExactlyElevenValues) {
  for (bool respawn : {false, true}) {
    SCOPED_TRACE(respawn ? "respawn" : "first fill");
    const auto fresh = std::make_unique<Simulation>();
    SpawnBill(*fresh, 0, respawn);
    // Index 11 is the twelfth value: drawing it next shows that the spawn used up eleven. Bills
    // share one sequence, so a draw more or less in SpawnBill would change every bill spawned
    // after it.
    EXPECT_EQ(fresh->Random.NextRandom(), kFirstValues[11]);
  }
}

// A fresh Simulation is a fresh program's: the same start-up and frames
// give the same pool and bank, whatever ran before in the process.
TEST_F(BillsTest, FreshSimulationsStepAlike) {
  // Age grows by 0.15 * 0.05 = 0.0075 a frame, 0.75 over the run, so bills that start above about
  // 0.65 pass 1.4 and are spawned again. The comparison therefore covers recycling as well as
  // falling.
  auto run = [](Simulation& s) {
    s.BillCount = 50;
    InitDrift(s, 30);
    for (int i = 0; i < s.BillsInPlay(); ++i) SpawnBill(s, i, false);
    for (int frame = 0; frame < 100; ++frame) {
      UpdateDrift(s, 30, 0.05f);
      UpdateBills(s, 0.05f);
    }
  };
  run(sim);
  const auto again = std::make_unique<Simulation>();
  run(*again);
  EXPECT_EQ(std::memcmp(sim.BillPool, again->BillPool, sizeof sim.BillPool), 0);
  EXPECT_EQ(std::memcmp(&sim.Drift, &again->Drift, sizeof sim.Drift), 0);
  // Equal next values mean that both runs also stand at the same place in the random sequence.
  EXPECT_EQ(sim.Random.NextRandom(), again->Random.NextRandom());
}

TEST_F(BillsTest, FirstFillSpreadsOverItsRanges) {
  // SpawnBill goes by the index it is given, so the whole pool can be filled although BillCount is
  // 1.
  for (int i = 0; i < MaxBills; ++i) SpawnBill(sim, i, false);
  for (int i = 0; i < MaxBills; ++i) {
    const Bill& b = sim.BillPool[i];
    ASSERT_GE(b.x, -1.5f);
    ASSERT_LT(b.x, 1.5f);
    ASSERT_GE(b.age, 0.0f);
    ASSERT_LT(b.age, 1.4f);
    ASSERT_GT(b.y, -0.8f);
    ASSERT_LE(b.y, 2.0f);
    ASSERT_GE(b.spinX, 2.5f);
    ASSERT_LT(b.spinZ, 7.5f);
  }
}

// The table pins the rule: drop the sign and the fraction, take the rest modulo 360, then multiply
// by 0.99 below 180 and by 1.01 from 180 up. So 179.9 becomes 179 * 0.99 = 177.21, and 359 becomes
// 362.59, which is not wrapped until the next call. 3e9 does not fit a 32-bit int, so a plain
// conversion to int would break that case.
TEST_F(BillsTest, SettleAngleOnItsFixedValues) {
  const struct {
    float in;
    double out;
  } cases[] = {{-30, 29.7},       {30, 29.7},
               {0.5f, 0},         {179.9f, 177.21},
               {180, 181.8},      {359, 362.59},
               {720.9f, 0},       {360, 0},
               {-359.5f, 362.59}, {3e9f, std::fmod(3e9, 360) * 0.99}};
  for (const auto& c : cases) EXPECT_NEAR(SettleAngle(c.in), c.out, 1e-9) << c.in;
}

TEST_F(BillsTest, SettlingWalksDownItsFixedSequences) {
  const double down[] = {5, 4.95, 3.96, 2.97, 1.98, 0.99, 0};
  const double up[] = {350, 353.5, 356.53, 359.56, 362.59, 1.98, 0.99, 0};
  float a = 5;
  for (double expected : down) {
    EXPECT_NEAR(a, expected, 1e-4);
    a = float(SettleAngle(a));
  }
  a = 350;
  for (double expected : up) {
    EXPECT_NEAR(a, expected, 1e-4);
    a = float(SettleAngle(a));
  }
}

// A bill in mid-air with vy 0. Velocities, angles and spins differ from axis to axis, so a
// mixed-up axis shows, and angleZ above 180 settles upwards.
Bill Falling() {
  Bill b{};
  b.x = 0.5f;
  b.y = 1.0f;
  b.z = -0.5f;
  b.vx = 0.004f;
  b.vz = -0.003f;
  b.age = 0.5f;
  b.angleX = 10;
  b.angleY = 20;
  b.angleZ = 200;
  b.spinX = 3;
  b.spinY = 4;
  b.spinZ = 5;
  return b;
}

TEST_F(BillsTest, UpdateRules) {
  // The closest floats beyond the two limits, so the cases tell < 0 from <= 0 and > 1.4 from >=
  // 1.4.
  const float justBelow = -std::numeric_limits<float>::denorm_min();
  const float aboveLimit = std::nextafter(1.4f, 2.0f);
  struct Case {
    const char* name;
    float y, vy, age, dt;
    bool landed, recycled;
  } cases[] = {
      {"y exactly 0 stays up", 0.0f, 0.0f, 0.5f, 0.0f, false, false},
      {"y just below 0 lands", justBelow, 0.0f, 0.5f, 0.0f, true, false},
      {"age exactly 1.4 stays", 1.0f, 0.0f, 1.4f, 0.0f, false, false},
      {"age just above 1.4 recycles", 1.0f, 0.0f, aboveLimit, 0.0f, false, true},
      {"falls through the floor this frame", 0.001f, -0.01f, 0.5f, 1.0f / 30, true, false},
      {"lands, then recycles", 0.001f, -0.01f, 1.3999f, 0.01f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept so that a respawn inside UpdateBills can be replayed below with the same draws.
    const RandomSource before = sim.Random;
    Bill b = Falling();
    b.y = c.y;
    b.vy = c.vy;
    b.age = c.age;
    sim.BillPool[0] = b;
    UpdateBills(sim, c.dt);
    const Bill& u = sim.BillPool[0];
    if (c.recycled) {
      // A fresh, young record near the top, whatever landing did before.
      EXPECT_LT(u.age, 0.1f);
      EXPECT_GE(u.y, 1.8f);
      EXPECT_FLOAT_EQ(u.vy, 0.0f);
      EXPECT_GE(u.spinX, 2.5f);
      // From the same random state, a direct respawn into slot 1 must match slot 0 byte for byte.
      // That holds only if recycling overwrites the whole record and landing draws no random value
      // of its own.
      sim.Random = before;
      SpawnBill(sim, 1, true);
      EXPECT_EQ(std::memcmp(&sim.BillPool[1], &u, sizeof(Bill)), 0);
      continue;
    }
    if (c.landed) {
      EXPECT_LT(u.y, 0.0f);  // not raised to the floor
      EXPECT_EQ(u.vx, 0.0f);
      EXPECT_EQ(u.vy, 0.0f);
      EXPECT_EQ(u.vz, 0.0f);
      EXPECT_EQ(u.spinX, 0.0f);
      EXPECT_EQ(u.spinY, 0.0f);
      EXPECT_EQ(u.spinZ, 0.0f);
      // Velocities and spins are per tick of 1/30 s, so k is the number of ticks in dt.
      const float k = c.dt * 30.0f;
      EXPECT_FLOAT_EQ(u.angleY, b.angleY + k * b.spinY);  // kept
      // X settles around 90, not 0. In the floor case 10 + 3 - 90 = -77 becomes 76.23, and adding
      // 90 gives 166.23.
      EXPECT_FLOAT_EQ(u.angleX, float(SettleAngle(b.angleX + k * b.spinX - 90) + 90));
      EXPECT_FLOAT_EQ(u.angleZ, float(SettleAngle(b.angleZ + k * b.spinZ)));
    } else {
      EXPECT_FLOAT_EQ(u.spinX, b.spinX);
      EXPECT_FLOAT_EQ(u.vx, b.vx);
      EXPECT_FLOAT_EQ(u.vy, float(b.vy - 0.001));
    }
  }
}

TEST_F(BillsTest, OneTickMovesByTheVelocities) {
  Bill b = Falling();
  sim.BillPool[0] = b;
  UpdateBills(sim, 1.0f / 30);
  const Bill& u = sim.BillPool[0];
  EXPECT_FLOAT_EQ(u.age, float(0.5 + 0.15 / 30));
  EXPECT_FLOAT_EQ(u.vy, -0.001f);
  // The move uses the speed already raised in this frame; with the old vy of 0, y would still be
  // 1.
  EXPECT_FLOAT_EQ(u.y, 1.0f - 0.001f);
  EXPECT_FLOAT_EQ(u.x, 0.504f);
  EXPECT_FLOAT_EQ(u.z, -0.503f);
  EXPECT_FLOAT_EQ(u.angleX, 13);
  EXPECT_FLOAT_EQ(u.angleY, 24);
  EXPECT_FLOAT_EQ(u.angleZ, 205);
}

// The fall speed grows by 0.001 per call whatever dt is, while movement, spin and age scale with
// dt. Fifteen frames run past the tenth to show that the speed is held at -0.01.
TEST_F(BillsTest, ZeroStepStillSpeedsUpButMovesNothing) {
  Bill b = Falling();
  sim.BillPool[0] = b;
  for (int frame = 1; frame <= 15; ++frame) {
    UpdateBills(sim, 0.0f);
    const Bill& u = sim.BillPool[0];
    EXPECT_GE(u.vy, -0.01f) << frame;
    EXPECT_FLOAT_EQ(u.y, b.y);
    EXPECT_FLOAT_EQ(u.x, b.x);
    EXPECT_FLOAT_EQ(u.angleX, b.angleX);
    EXPECT_FLOAT_EQ(u.age, b.age);
  }
  EXPECT_FLOAT_EQ(sim.BillPool[0].vy, -0.01f);  // floor speed after 10 frames
}

TEST_F(BillsTest, LandedBillEndsFlatAndSinksSlowly) {
  Bill b = Falling();
  b.y = -0.01f;
  b.angleX = 300;
  b.angleZ = 179;
  // Age 0 leaves room: 400 frames of 0.001 s add only 0.06, so the bill cannot be recycled before
  // it lies flat.
  b.age = 0;
  sim.BillPool[0] = b;
  int frames = 0;
  while (frames < 400 && (sim.BillPool[0].angleX != 90.0f || sim.BillPool[0].angleZ != 0.0f)) {
    UpdateBills(sim, 0.001f);
    ++frames;
  }
  EXPECT_LT(frames, 400);
  const float y = sim.BillPool[0].y;
  UpdateBills(sim, 0.001f);
  EXPECT_EQ(sim.BillPool[0].angleX, 90.0f);
  EXPECT_EQ(sim.BillPool[0].angleZ, 0.0f);
  EXPECT_FLOAT_EQ(sim.BillPool[0].angleY, 20.0f + 0.03f * 4);  // spun only in the first frame
  // Landing sets vy to 0 every frame, so the next one starts again from -0.001 and sinks the bill
  // by 0.001 * 0.03 = 0.00003.
  EXPECT_NEAR(sim.BillPool[0].y, y - 0.001f * 0.03f, 1e-7);
}

TEST_F(BillsTest, OnlyTheCountedBillsChange) {
  for (int count : {0, -3, 2}) {
    SCOPED_TRACE(count);
    for (int i = 0; i < 3; ++i) sim.BillPool[i] = Falling();
    sim.BillCount = count;
    UpdateBills(sim, 0.1f);
    for (int i = 0; i < 3; ++i) {
      const bool moved = sim.BillPool[i].y != Falling().y;
      EXPECT_EQ(moved, i < count) << i;
    }
  }
}

// 0 selects the default of 2000 and values above 5000 are cut to 5000. A negative setting passes
// through unchanged, and UpdateBills then moves no bill.
TEST_F(BillsTest, CountFromSetting) {
  const struct {
    int num, count;
  } cases[] = {{0, 2000},    {100, 100},         {2000, 2000}, {5000, 5000},
               {5001, 5000}, {2147483647, 5000}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(BillCountFromSetting(c.num), c.count) << c.num;
}

}  // namespace
}  // namespace nv::renderer
