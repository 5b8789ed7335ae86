#pragma once
// Resource numbers of the settings dialog's pictures, shared by its
// resource script and its code.
#define NV_DLG_BANNER_FIRST 2001  // frames 1 to 24: 2001 to 2024
#define NV_DLG_RADIO_OFF 2030
#define NV_DLG_RADIO_ON 2031
#define NV_DLG_HAND_CURSOR 2040
