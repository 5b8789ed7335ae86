/*
 * Moves the bills in a Simulation's fixed pool and recycles them in place. SpawnBill overwrites a
 * whole record; UpdateBills advances the bills in play, settles those below the floor through
 * SettleAngle and gives expired slots back to SpawnBill.
 */
#include "renderer/scene/bills.h"

#include <cmath>

#include "renderer/scene/simulation.h"

namespace nv::renderer {

int BillCountFromSetting(int num) {
  if (num == 0) return settings::kNum.absent;
  return num > MaxBills ? MaxBills : num;
}

void SpawnBill(Simulation& sim, int index, bool respawn) {
  if (index < 0 || index >= MaxBills) return;
  RandomSource& rnd = sim.Random;
  // The draws share one generator, so reordering them changes the bills that a given random state
  // produces.
  const float x = float(rnd.frand(3) - 1.5);
  const float r = float(respawn ? rnd.frand(0.1) : rnd.frand(1.4));
  const float z = float(rnd.frand(3) - 1.5);
  const float vx = float(rnd.frand(0.01) - 0.005);
  const float vz = float(rnd.frand(0.01) - 0.005);
  const float angleX = float(rnd.frand(360));
  const float angleY = float(rnd.frand(360));
  const float angleZ = float(rnd.frand(360));
  const float spinX = float(rnd.frand(5) + 2.5);
  const float spinY = float(rnd.frand(5) + 2.5);
  const float spinZ = float(rnd.frand(5) + 2.5);
  // Height follows age: 0.5 starts at 1.0, while 1.4 starts at -0.8, already under the floor, and
  // is landed by the next update.
  sim.BillPool[index] =
      Bill{x, 2.0f * (1.0f - r), z, vx, 0.0f, vz, r, angleX, angleY, angleZ, spinX, spinY, spinZ};
}

void UpdateBills(Simulation& sim, float dt) {
  // Speeds and spins are per tick of 1/30 s; a frame of 1/60 s gives k = 0.5.
  const float k = dt * 30.0f;
  const double a = double(dt) * 0.15;
  const int count = sim.BillsInPlay();
  for (int i = 0; i < count; ++i) {
    Bill& b = sim.BillPool[i];
    b.age = float(b.age + a);
    b.angleX += k * b.spinX;
    b.angleY += k * b.spinY;
    b.angleZ += k * b.spinZ;
    // Per frame, not per tick: the floor speed is reached after 10 frames.
    const float vy = float(b.vy - 0.001);
    b.vy = vy < -0.01 ? float(-0.01) : vy;
    b.y += k * b.vy;
    b.x += k * b.vx;
    b.z += k * b.vz;
    if (b.y < 0.0f) {
      b.vx = b.vy = b.vz = 0.0f;
      // A landed bill stays below 0, so this runs again each frame and the tilt settles gradually.
      // X settles around 90 degrees, hence the shift: 190 becomes 100, then 99, and is stored as
      // 189.
      b.angleX = float(SettleAngle(b.angleX - 90.0f) + 90.0);
      b.angleZ = float(SettleAngle(b.angleZ));
      b.spinX = b.spinY = b.spinZ = 0.0f;
    }
    if (b.age > 1.4) SpawnBill(sim, i, true);
  }
}

double SettleAngle(float angle) {
  const double magnitude = std::fabs(double(angle));
  // Angles beyond the int range (or NaN) fold in double instead of
  // overflowing the truncation; below it both give the same number.
  const double n = magnitude < 2147483647.0 ? double(int(magnitude) % 360)
                                            : std::fmod(std::trunc(magnitude), 360.0);
  // For example, 359 grows to 362.59, which the next step folds to 2 and shrinks to 1.98.
  return n < 180 ? n * 0.99 : n * 1.01;
}

}  // namespace nv::renderer
