#pragma once
// The renderer program: scene set-up, the work of one frame, and the exit.
#include <cstdint>
#include <vector>

#include "renderer/display_options.h"
#include "renderer/monitors.h"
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

// The display keys of the settings file, read by InitScene.
extern DisplayOptions Options;

// One-time GL set-up once the window exists and its context is current
// (cursor and window placement are the window's own business): bill count
// and display keys, projection, drift, light, bills, GL state, textures.
void InitScene();

// The frame clock (QueryPerformanceCounter's stand-in): started once the
// window exists, read at the start of every frame into FrameClockMs.
void StartFrameClock();
void ReadFrameClock();

// Everything between reading the clock and swapping the buffers.
void RenderFrame();

// The same frame for a window over several monitors: the world steps once,
// and the scene is drawn once into each viewport (with the viewport's own
// aspect when keepAspect). Leaves the viewport at the whole width x height.
void RenderFrameOn(const std::vector<renderer::Viewport>& views, int width, int height,
                   bool keepAspect);

// The scene's projection at that aspect (the model-view matrix selected after).
void SetProjection(double aspect);

// Cursor shown, first texture released, exit status 0. Does not return.
[[noreturn]] void QuitRenderer();

}  // namespace nv::renderer
