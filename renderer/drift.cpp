/*
 * Keeps a bank of wandering phases to be read as smooth oscillations. InitDrift gives the slots a
 * random start, UpdateDrift nudges the rates and advances the phases, and DriftValue maps a phase
 * through a sine. Both loops take count as the last slot, inclusive.
 */
#include "renderer/drift.h"

#include <cmath>

#include "renderer/random.h"

namespace nv::renderer {

DriftBank Drift;

namespace {
// Counts beyond the bank are cut to its last slot rather than overrun it.
int LastSlot(int count) { return count < DriftSlots ? count : DriftSlots - 1; }
}  // namespace

void InitDrift(int count) {
  const int last = LastSlot(count);
  for (int i = 1; i <= last; ++i) {
    Drift.phase[i] = frand(3.141592654);
    const double m = frand(0.02) + 0.02;
    Drift.rate[i] = m;
    Drift.targetRate[i] = m;
  }
}

void UpdateDrift(int count, float dt) {
  const int last = LastSlot(count);
  for (int i = 0; i <= last; ++i) {
    if (frand(1) < 0.001) Drift.easing[i] = Drift.easing[i] == 0 ? 1 : 0;
    if (frand(1) < 0.001) {
      const double m = frand(0.02) + 0.02;
      Drift.targetRate[i] = frand(1) < 0.45 ? m : -m;
    }
    if (Drift.easing[i]) {
      Drift.rate[i] = Drift.rate[i] + (Drift.targetRate[i] - Drift.rate[i]) * 0.001;
    } else {
      Drift.rate[i] = Drift.rate[i] * 0.999;
    }
    // Slot 0 takes its random draws and rate changes, but its phase stays put.
    if (i == 0) continue;
    if (i <= 3) {
      Drift.phase[i] += dt * Drift.rate[i] * 57.3;
    } else {
      Drift.phase[i] += dt * Drift.rate[i];
    }
  }
}

double DriftValue(int index, double frequency, double span, double base) {
  if (index < 0 || index >= DriftSlots) return base;
  // The sine is rescaled to run from base to base + span: span 0.5 and base -0.25 give -0.25 to
  // 0.25.
  return (std::sin(frequency * Drift.phase[index]) + 1) * 0.5 * span + base;
}

}  // namespace nv::renderer
