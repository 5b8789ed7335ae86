#pragma once
// The renderer program: scene set-up, the work of one frame, and the exit.
#include <cstdint>

#include "renderer/texture.h"

namespace nv::renderer {

extern int64_t ClockStart;
extern int64_t ClockFrequency;
extern uint32_t FrameClockMs;
extern double PrevFrameSeconds;
extern int TextureSwapCounter;
extern int Texture2Selected;
extern Texture BillTexture1;
extern Texture BillTexture2;

// One-time set-up once the window exists: bill count, cursor, fullscreen,
// projection, drift, light, bills, GL state, both textures.
void InitScene();

// Everything between reading the clock and swapping the buffers.
void RenderFrame();

// Cursor shown, first texture released, exit status 0. Does not return.
[[noreturn]] void QuitRenderer();

}  // namespace nv::renderer
