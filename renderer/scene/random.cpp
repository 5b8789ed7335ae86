/*
 * Unsigned overflow supplies the generator's modulus; from state 1 the first value is 41.
 */
#include "renderer/scene/random.h"

namespace nv::renderer {

int RandomSource::NextRandom() {
  state_ = state_ * 214013u + 2531011u;
  return int((state_ >> 16) & 32767u);
}

double RandomSource::frand(double x) { return NextRandom() * x * 0.0000305185; }

}  // namespace nv::renderer
