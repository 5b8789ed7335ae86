#include "renderer/state.h"

#include <algorithm>
#include <iterator>

#include "renderer/bills.h"
#include "renderer/drift.h"
#include "renderer/random.h"

namespace nv::renderer {

void ResetState() {
  ResetRandom();
  std::fill(std::begin(BillPool), std::end(BillPool), Bill{});
  BillCount = 2000;
  Drift = DriftBank{};
}

}  // namespace nv::renderer
