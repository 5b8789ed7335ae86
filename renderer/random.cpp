#include "renderer/random.h"

namespace nv::renderer {

namespace {
uint32_t randomState = 1;
}

int NextRandom() {
  randomState = randomState * 214013u + 2531011u;
  return int((randomState >> 16) & 32767u);
}

double frand(double x) { return NextRandom() * x * 0.0000305185; }

void ResetRandom() { randomState = 1; }

}  // namespace nv::renderer
