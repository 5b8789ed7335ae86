#pragma once
// The renderer program: scene set-up, the work of one frame, and the exit.
#include <cstdint>
#include <vector>

#include "renderer/scene/display_options.h"
#include "renderer/scene/monitors.h"
#include "renderer/scene/scene_clock.h"
#include "renderer/scene/simulation.h"
#include "renderer/gl/texture.h"

namespace nv::renderer {

// Everything the renderer keeps from frame to frame. A fresh one is a
// fresh program's; the program keeps its one in static storage (the pool is
// large) and nothing in it allocates per frame.
struct Scene : Simulation, FrameClock {
  unsigned int BillList = 0;  // the one bill quad, BuildBillList's

  // Front for frames 1 to 401, back for 402 to 802...
  int TextureSwapCounter = 400;
  int Texture2Selected = 1;
  Texture BillTexture1;  // front
  Texture BillTexture2;  // back

  // The display keys of the settings file, read by InitScene.
  DisplayOptions Options;
  // The command line's overrides, put over the file's values by InitScene.
  RunOverrides Overrides;
};

// One-time GL set-up once the window exists and its context is current
// (cursor and window placement are the window's own business): bill count
// and display keys, projection, drift, light, bills, GL state, textures.
// False, once one line on stderr has said why, when the scene cannot be
// made: no memory for its GL objects, or no colour buffer to draw into. A
// picture that cannot be read is no such failure: those bills go untextured.
bool InitScene(Scene& scene);

// The frame clock, started once the window exists and read at the start of
// every frame into FrameClockMs, from the platform's counter (the same from
// any counter: scene_clock.h).
void StartFrameClock(Scene& scene);
void ReadFrameClock(Scene& scene);

// Everything between reading the clock and swapping the buffers, drawn over
// the whole window (its viewport and projection as they stand).
void RenderFrame(Scene& scene);

// The same frame for a window over several monitors: the world steps once,
// and the scene is drawn once into each viewport (with the viewport's own
// aspect when keepAspect). Leaves the viewport at the whole width x height.
void RenderFrameOn(Scene& scene, const std::vector<Viewport>& views, int width, int height,
                   bool keepAspect);

// The two halves of a frame, for a frame shown in several windows (one per
// Wayland output): StepScene once (it clears the current window and steps
// the world), then DrawScene into each window, the others cleared first.
void StepScene(Scene& scene);
void DrawScene(const Scene& scene);

// The scene's projection at that aspect (the model-view matrix selected after).
void SetProjection(double aspect);

// First texture released, exit status 0 (the window shows its cursor
// again before). Does not return.
[[noreturn]] void QuitRenderer(Scene& scene);

}  // namespace nv::renderer
