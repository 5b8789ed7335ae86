#pragma once
// The renderer's one random source. It is never seeded, so every run draws
// the same sequence and lays out the same scene.
#include <cstdint>

namespace nv::renderer {

// 15-bit linear congruential generator: state * 214013 + 2531011 (mod 2^32),
// value (state >> 16) & 32767. A fresh one starts at state 1, where every
// run starts.
class RandomSource {
 public:
  int NextRandom();

  // 0 up to (not reaching) x: NextRandom() * x * 0.0000305185. The constant
  // is used as written, so the largest result is 0.9999997 * x.
  double frand(double x);

 private:
  uint32_t state_ = 1;
};

}  // namespace nv::renderer
