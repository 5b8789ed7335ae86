#include "renderer/bills.h"

#include <cmath>

#include "renderer/random.h"

namespace nv::renderer {

Bill BillPool[MaxBills];
int BillCount = 2000;

int BillCountFromSetting(int num) {
  if (num == 0) return 2000;
  return num > MaxBills ? MaxBills : num;
}

void SpawnBill(int index, bool respawn) {
  if (index < 0 || index >= MaxBills) return;
  const float x = float(frand(3) - 1.5);
  const float r = float(respawn ? frand(0.1) : frand(1.4));
  const float z = float(frand(3) - 1.5);
  const float vx = float(frand(0.01) - 0.005);
  const float vz = float(frand(0.01) - 0.005);
  const float angleX = float(frand(360));
  const float angleY = float(frand(360));
  const float angleZ = float(frand(360));
  const float spinX = float(frand(5) + 2.5);
  const float spinY = float(frand(5) + 2.5);
  const float spinZ = float(frand(5) + 2.5);
  BillPool[index] = Bill{x,     2.0f * (1.0f - r), z,      vx,    0.0f,  vz,   r,
                         angleX, angleY,           angleZ, spinX, spinY, spinZ};
}

void UpdateBills(float dt) {
  const float k = dt * 30.0f;
  const double a = double(dt) * 0.15;
  const int count = BillsInPlay();
  for (int i = 0; i < count; ++i) {
    Bill& b = BillPool[i];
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
      b.angleX = float(SettleAngle(b.angleX - 90.0f) + 90.0);
      b.angleZ = float(SettleAngle(b.angleZ));
      b.spinX = b.spinY = b.spinZ = 0.0f;
    }
    if (b.age > 1.4) SpawnBill(i, true);
  }
}

double SettleAngle(float angle) {
  const double magnitude = std::fabs(double(angle));
  // Angles beyond the int range (or NaN) fold in double instead of
  // overflowing the truncation; below it both give the same number.
  const double n = magnitude < 2147483647.0 ? double(int(magnitude) % 360)
                                            : std::fmod(std::trunc(magnitude), 360.0);
  return n < 180 ? n * 0.99 : n * 1.01;
}

}  // namespace nv::renderer
