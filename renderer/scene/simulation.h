#pragma once
// What the scene's arithmetic steps: the random source, the bill pool and
// the drift bank. No GL; the whole scene (renderer.h) builds on it.
#include "platform/settings_schema.h"
#include "renderer/scene/bills.h"
#include "renderer/scene/drift.h"
#include "renderer/scene/random.h"

namespace nv::renderer {

// A fresh one is the state a fresh program starts from: the random source
// at its first value, the pool zero-filled, the default count, the bank
// zero. Large (the whole pool): keep the live one static.
struct Simulation {
  // One source for every draw, in the order fixed at start-up (InitDrift,
  // then the first fill) and per frame (the drift bank, then the bills).
  RandomSource Random;

  // Never reallocated.
  Bill BillPool[MaxBills]{};

  // Bills in play, records 0 to BillCount - 1. Never above MaxBills; 0 or
  // below means an empty scene.
  int BillCount = settings::kNum.absent;

  DriftBank Drift{};

  // Records 0 to BillsInPlay() - 1 are in play: BillCount, never above
  // MaxBills, and 0 for a count of 0 or below.
  int BillsInPlay() const {
    if (BillCount <= 0) return 0;
    return BillCount < MaxBills ? BillCount : MaxBills;
  }
};

}  // namespace nv::renderer
