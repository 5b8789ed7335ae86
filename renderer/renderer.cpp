#include "renderer/renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <string>

#include "platform/cursor.h"
#include "platform/frame_clock.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "renderer/bills.h"
#include "renderer/bills_gl.h"
#include "renderer/drift.h"
#include "renderer/display_options.h"
#include "renderer/lights.h"

namespace nv::renderer {

int64_t ClockStart = 0;
int64_t ClockFrequency = 1;
uint32_t FrameClockMs = 0;
double PrevFrameSeconds = 0.0;
int TextureSwapCounter = 400;
int Texture2Selected = 1;
Texture BillTexture1;
Texture BillTexture2;

DisplayOptions Options;

void InitScene() {
  const std::string settings = HandoverPath(kSettingsFileName);
  BillCount = BillCountFromSetting(profile::GetInt(kSettingsSection, kBillCountKey, 2000, settings));
  Options = ReadDisplayOptions(profile::ReadFile(settings).value_or(""));

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // 4:3, and left so: another screen shape stretches the picture unless
  // KeepAspect asks for the shape of each view.
  gluPerspective(80.0, 1024.0 / 768.0, 0.05, 14.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  InitDrift(30);
  InitLights(1, 0.5f, 0.9f);
  BillList = BuildBillList();

  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 100);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_DEPTH_TEST);

  // A picture that does not load leaves its Texture empty: untextured bills.
  BillTexture1.LoadTexture(HandoverPath(kFrontTextureName).c_str(), ReadBmpFile);
  BillTexture2.LoadTexture(HandoverPath(kBackTextureName).c_str(), ReadBmpFile);
}

namespace {

// Step 1 of a frame: the clock's step since the previous frame.
float StepFrameClock() {
  const double t = double(FrameClockMs) * double(0.001f);
  const float dt = float(t - PrevFrameSeconds);
  PrevFrameSeconds = t;
  return dt;
}

// Counts frames, not time: front for frames 1 to 401, back for 402 to 802...
void AlternateTextures() {
  if (++TextureSwapCounter > 400) {
    TextureSwapCounter = 0;
    if (Texture2Selected == 1) {
      Texture2Selected = 0;
      BillTexture1.Bind();
    } else {
      Texture2Selected = 1;
      BillTexture2.Bind();
    }
  }
}

void LoadBareView() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
}

// Under the bare view, so the light stays with the eye while the scene sways.
void PlaceTheLight() { PlaceLights(1, 0.5f, 0.6f, 0.9f, LightScale, 9.8f); }

void DrawLitBills() {
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 100);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  DrawBills();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
}

}  // namespace

void StartFrameClock() {
  ClockFrequency = FrameCounterFrequency();
  ClockStart = FrameCounter();
}

void ReadFrameClock() {
  FrameClockMs = uint32_t((FrameCounter() - ClockStart) * 1000 / ClockFrequency);
}

void RenderFrame() {
  const float dt = StepFrameClock();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  AlternateTextures();
  LoadBareView();
  UpdateDrift(30, dt);
  PlaceTheLight();
  UpdateBills(dt);
  ApplyCameraSway();
  DrawLitBills();
}

void RenderFrameOn(const std::vector<renderer::Viewport>& views, int width, int height,
                   bool keepAspect) {
  const float dt = StepFrameClock();
  // The whole window first: whatever no scene covers stays black.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  AlternateTextures();
  // One step of the world, in the usual order of draws: drift, then bills.
  UpdateDrift(30, dt);
  UpdateBills(dt);
  glEnable(GL_SCISSOR_TEST);
  for (const renderer::Viewport& v : views) {
    glViewport(v.x, v.y, v.width, v.height);
    glScissor(v.x, v.y, v.width, v.height);
    if (keepAspect) SetProjection(renderer::SceneAspect(v.width, v.height, true));
    LoadBareView();
    PlaceTheLight();
    ApplyCameraSway();
    DrawLitBills();
  }
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
}

void SetProjection(double aspect) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(80.0, aspect, 0.05, 14.0);
  glMatrixMode(GL_MODELVIEW);
}

void QuitRenderer() {
  cursor::Show(true);
  BillTexture1.Release();
  std::exit(0);
}

}  // namespace nv::renderer
