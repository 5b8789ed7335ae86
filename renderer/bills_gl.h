#pragma once
// Drawing the bills. Needs the renderer's GL context.

namespace nv::renderer {

// Compiles the one bill quad into a display list, fills the pool with
// BillCount fresh bills and returns the list's name.
unsigned int BuildBillList();

// Every bill under the current model-view matrix, with the bound texture.
void DrawBills();

// The list BuildBillList made; DrawBills calls it for every bill.
extern unsigned int BillList;

}  // namespace nv::renderer
