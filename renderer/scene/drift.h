#pragma once
// The bank of wandering oscillators that sways the camera and circles the
// light. Pure arithmetic; the GL side is in lights.h.

namespace nv::renderer {

struct Simulation;

inline constexpr int DriftSlots = 31;

// Four parallel tables, all zero at start. Slot 2 turns the camera (its
// phase read in degrees), 4 to 6 shift it, 20 + 5g to 24 + 5g colour and
// orbit light g.
struct DriftBank {
  double phase[DriftSlots];
  double rate[DriftSlots];        // change of phase per second
  double targetRate[DriftSlots];  // what an easing rate approaches
  int easing[DriftSlots];         // 1: ease toward targetRate; 0: decay to 0
};

// Slots 1 to count of sim.Drift: a random phase in 0..pi and a rate (=
// target) of 0.02..0.04. Slot 0 and every easing flag stay 0.
void InitDrift(Simulation& sim, int count);

// One frame for slots 0 to count: random mode switches and new targets,
// the rate eased or decayed (per frame), the phase advanced by dt (slots 1
// to count; slots 1 to 3 in degrees).
void UpdateDrift(Simulation& sim, int count, float dt);

// (sin(frequency * phase[index]) + 1) * 0.5 * span + base: base to base + span.
double DriftValue(const DriftBank& drift, int index, double frequency, double span, double base);

}  // namespace nv::renderer
