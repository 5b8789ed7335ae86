#pragma once
// Resource numbers of the launcher's own pictures (24-bit BMPs made from
// assets/bill at build time). The icon is 1; the dialog keeps to 200 on.
#define NV_IDB_BILL_FRONT 101
#define NV_IDB_BILL_BACK 102
#define NV_IDB_BILL_PREVIEW 103
