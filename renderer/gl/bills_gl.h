#pragma once
// Drawing the bills. Needs the renderer's GL context.

namespace nv::renderer {

struct Simulation;

// Compiles the one bill quad into a display list, fills the pool with
// the bills in play and returns the list's name.
unsigned int BuildBillList(Simulation& sim);

// Every bill in play under the current model-view matrix, with the bound
// texture, each a call of the list BuildBillList made.
void DrawBills(const Simulation& sim, unsigned int billList);

}  // namespace nv::renderer
