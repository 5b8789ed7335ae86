/*
 * Moves the oscillators through random targets and turns their phases into bounded values. Every
 * draw comes from sim.Random, which other parts of the scene share, so adding, dropping or
 * reordering a draw changes everything drawn after it.
 */
#include "renderer/scene/drift.h"

#include <cmath>

#include "renderer/scene/simulation.h"

namespace nv::renderer {

namespace {
// Counts beyond the bank are cut to its last slot rather than overrun it.
int LastSlot(int count) { return count < DriftSlots ? count : DriftSlots - 1; }
}  // namespace

void InitDrift(Simulation& sim, int count) {
  DriftBank& drift = sim.Drift;
  const int last = LastSlot(count);
  for (int i = 1; i <= last; ++i) {
    drift.phase[i] = sim.Random.frand(3.141592654);
    const double m = sim.Random.frand(0.02) + 0.02;
    drift.rate[i] = m;
    drift.targetRate[i] = m;
  }
}

void UpdateDrift(Simulation& sim, int count, float dt) {
  DriftBank& drift = sim.Drift;
  RandomSource& rnd = sim.Random;
  const int last = LastSlot(count);
  for (int i = 0; i <= last; ++i) {
    // frand(1) is below 0.001 for 33 of its 32768 values, so a slot switches mode about once in
    // 1000 frames.
    if (rnd.frand(1) < 0.001) drift.easing[i] = drift.easing[i] == 0 ? 1 : 0;
    if (rnd.frand(1) < 0.001) {
      const double m = rnd.frand(0.02) + 0.02;
      drift.targetRate[i] = rnd.frand(1) < 0.45 ? m : -m;
    }
    if (drift.easing[i]) {
      drift.rate[i] = drift.rate[i] + (drift.targetRate[i] - drift.rate[i]) * 0.001;
    } else {
      // Decay is per frame, not per second: a rate halves in about 693 frames.
      drift.rate[i] = drift.rate[i] * 0.999;
    }
    // Slot 0 has made its draws by now, which keeps the sequence in place, but its phase stays 0.
    if (i == 0) continue;
    if (i <= 3) {
      drift.phase[i] += dt * drift.rate[i] * 57.3;
    } else {
      drift.phase[i] += dt * drift.rate[i];
    }
  }
}

double DriftValue(const DriftBank& drift, int index, double frequency, double span, double base) {
  if (index < 0 || index >= DriftSlots) return base;
  return (std::sin(frequency * drift.phase[index]) + 1) * 0.5 * span + base;
}

}  // namespace nv::renderer
