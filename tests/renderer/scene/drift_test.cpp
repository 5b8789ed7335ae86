// The drift bank: its start state, its per-frame rules and DriftValue.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "renderer/scene/simulation.h"

namespace nv::renderer {
namespace {

class DriftTest : public ::testing::Test {
 protected:
  Simulation sim;  // fresh for every test
  DriftBank& Drift = sim.Drift;
};

TEST_F(DriftTest, InitFillsSlotsOneToCount) {
  InitDrift(sim, 30);
  EXPECT_EQ(Drift.phase[0], 0);
  EXPECT_EQ(Drift.rate[0], 0);
  EXPECT_EQ(Drift.targetRate[0], 0);
  for (int i = 0; i < DriftSlots; ++i) EXPECT_EQ(Drift.easing[i], 0);
  for (int i = 1; i <= 30; ++i) {
    EXPECT_GE(Drift.phase[i], 0);
    EXPECT_LT(Drift.phase[i], 3.141592654);
    EXPECT_GE(Drift.rate[i], 0.02);
    EXPECT_LT(Drift.rate[i], 0.04);
    EXPECT_EQ(Drift.rate[i], Drift.targetRate[i]);
  }
  // Two draws a slot, phase first: slot 1 gets the generator's first two.
  EXPECT_DOUBLE_EQ(Drift.phase[1], 41 * 3.141592654 * 0.0000305185);
  EXPECT_DOUBLE_EQ(Drift.rate[1], 18467 * 0.02 * 0.0000305185 + 0.02);
}

TEST_F(DriftTest, InitBelowOneDoesNothing) {
  for (int count : {0, -5}) {
    const auto fresh = std::make_unique<Simulation>();
    InitDrift(*fresh, count);
    EXPECT_EQ(fresh->Random.NextRandom(), 41);  // no draw taken
  }
}

TEST_F(DriftTest, ZeroStepKeepsPhasesButRatesMove) {
  InitDrift(sim, 30);
  const DriftBank before = Drift;
  UpdateDrift(sim, 30, 0.0f);
  for (int i = 0; i < DriftSlots; ++i) {
    EXPECT_EQ(Drift.phase[i], before.phase[i]) << i;
    // First frame: almost surely still decaying.
    if (Drift.easing[i] == 0) {
      EXPECT_DOUBLE_EQ(Drift.rate[i], before.rate[i] * 0.999) << i;
    }
  }
}

TEST_F(DriftTest, UpdateTouchesAllThirtyOneSlots) {
  InitDrift(sim, 30);
  Drift.rate[0] = 0.03;
  UpdateDrift(sim, 30, 1.0f);
  EXPECT_DOUBLE_EQ(Drift.rate[0], 0.03 * 0.999);
  EXPECT_EQ(Drift.phase[0], 0);  // slot 0 never advances its phase
  // Degrees for slots 1 to 3, plain units from 4 on.
  const auto fresh = std::make_unique<Simulation>();
  InitDrift(*fresh, 30);
  const DriftBank start = fresh->Drift;
  UpdateDrift(*fresh, 30, 0.5f);
  for (int i = 1; i <= 30; ++i) {
    const double factor = i <= 3 ? 57.3 : 1.0;
    EXPECT_NEAR(fresh->Drift.phase[i], start.phase[i] + 0.5 * fresh->Drift.rate[i] * factor, 1e-12)
        << i;
  }
}

TEST_F(DriftTest, RatesStayBoundedAndDecayKeepsSign) {
  InitDrift(sim, 30);
  for (int frame = 0; frame < 50000; ++frame) {
    double before[DriftSlots];
    int mode[DriftSlots];
    for (int i = 0; i < DriftSlots; ++i) {
      before[i] = Drift.rate[i];
      mode[i] = Drift.easing[i];
    }
    UpdateDrift(sim, 30, 0.02f);
    for (int i = 0; i < DriftSlots; ++i) {
      ASSERT_LE(std::fabs(Drift.rate[i]), 0.04) << i;
      if (mode[i] == 0 && Drift.easing[i] == 0) {
        ASSERT_DOUBLE_EQ(Drift.rate[i], before[i] * 0.999);
      }
    }
  }
  // Over 50000 frames some slot has switched to easing and taken a
  // negative target (0.55 of new targets are negative).
  bool sawEasing = false, sawNegative = false;
  for (int i = 0; i < DriftSlots; ++i) {
    sawEasing |= Drift.easing[i] == 1;
    sawNegative |= Drift.targetRate[i] < 0;
  }
  EXPECT_TRUE(sawEasing);
  EXPECT_TRUE(sawNegative);
}

TEST_F(DriftTest, ValueAtItsEnds) {
  Drift.phase[4] = -M_PI / 2;
  EXPECT_EQ(DriftValue(Drift, 4, 1, 0.5, -0.25), -0.25);
  Drift.phase[4] = M_PI / 2;
  EXPECT_EQ(DriftValue(Drift, 4, 1, 0.5, -0.25), 0.25);
  Drift.phase[6] = M_PI / 20;  // frequency 10: sine 1
  EXPECT_DOUBLE_EQ(DriftValue(Drift, 6, 10, 2, -0.2), 1.8);
  Drift.phase[5] = 0;
  EXPECT_DOUBLE_EQ(DriftValue(Drift, 5, 10, 0.5, 0.2), 0.45);
}

}  // namespace
}  // namespace nv::renderer
