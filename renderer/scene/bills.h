#pragma once
// The falling bills: a fixed pool of records advanced once per frame.
// Nothing here touches OpenGL (see bills_gl.h for the drawing).
#include "platform/settings_schema.h"

namespace nv::renderer {

struct Simulation;

struct Bill {
  float x, y, z;                 // position; the floor is y = 0
  float vx, vy, vz;              // units per tick (1/30 s); vy is never positive
  float age;                     // grows by 0.15 per second; recycled above 1.4
  float angleX, angleY, angleZ;  // degrees
  float spinX, spinY, spinZ;     // degrees per tick
};

inline constexpr int MaxBills = settings::kNum.high;

// The count read from the settings: 0 means the default, anything above
// MaxBills is limited to it, a negative count stays (empty scene).
int BillCountFromSetting(int num);

// Eleven draws, then the whole record at once. A first-fill bill (respawn
// false) gets an age of 0 to 1.4 and a matching height; a recycled one
// starts young near the top.
void SpawnBill(Simulation& sim, int index, bool respawn);

// Advances every bill in play by one frame of dt seconds: age, spin, fall,
// landing, recycling.
void UpdateBills(Simulation& sim, float dt);

// One settling step of a landed bill's tilt, in degrees: |angle| truncated
// and folded into 0..359, then walked toward 0 (below 180) or up past 360.
double SettleAngle(float angle);

}  // namespace nv::renderer
