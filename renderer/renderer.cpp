#include "renderer/renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <string>

#include "platform/contract.h"
#include "platform/cursor.h"
#include "platform/frame_clock.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "renderer/bills_gl.h"
#include "renderer/lights.h"

namespace nv::renderer {

void InitScene(Scene& scene) {
  const std::string settings = HandoverPath(kSettingsFileName);
  scene.BillCount = BillCountFromSetting(
      profile::GetInt(kSettingsSection, kBillCountKey, kDefaultBillCount, settings));
  scene.Options = ReadDisplayOptions(profile::ReadFile(settings).value_or(""));

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // 4:3, and left so: another screen shape stretches the picture unless
  // KeepAspect asks for the shape of each view.
  gluPerspective(80.0, 1024.0 / 768.0, 0.05, 14.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  InitDrift(scene, 30);
  InitLights(1, 0.5f, 0.9f);
  scene.BillList = BuildBillList(scene);

  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 100);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_DEPTH_TEST);

  // A picture that does not load leaves its Texture empty: untextured bills.
  scene.BillTexture1.LoadTexture(HandoverPath(kFrontTextureName).c_str(), ReadBmpFile);
  scene.BillTexture2.LoadTexture(HandoverPath(kBackTextureName).c_str(), ReadBmpFile);
}

namespace {

// Counts frames, not time.
void AlternateTextures(Scene& scene) {
  if (++scene.TextureSwapCounter > 400) {
    scene.TextureSwapCounter = 0;
    if (scene.Texture2Selected == 1) {
      scene.Texture2Selected = 0;
      scene.BillTexture1.Bind();
    } else {
      scene.Texture2Selected = 1;
      scene.BillTexture2.Bind();
    }
  }
}

// The first half of every frame, once however many views show it: the
// whole window cleared (whatever no view covers stays black), the texture
// switch, and one step of the world in the fixed order of draws: drift,
// then bills.
void StepScene(Scene& scene) {
  const float dt = StepFrameClock(scene);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  AlternateTextures(scene);
  UpdateDrift(scene, 30, dt);
  UpdateBills(scene, dt);
}

// The second half, once per view: the bare view, the light placed under it
// (so it stays with the eye while the scene sways), the sway, the bills.
void DrawScene(const Scene& scene) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
  PlaceLights(scene.Drift, 1, 0.5f, 0.6f, 0.9f, LightScale, 9.8f);
  ApplyCameraSway(scene.Drift);
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 100);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  DrawBills(scene, scene.BillList);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
}

}  // namespace

void StartFrameClock(Scene& scene) {
  const int64_t frequency = FrameCounterFrequency();
  StartFrameClock(scene, frequency, FrameCounter());
}

void ReadFrameClock(Scene& scene) { ReadFrameClock(scene, FrameCounter()); }

void RenderFrame(Scene& scene) {
  StepScene(scene);
  DrawScene(scene);
}

void RenderFrameOn(Scene& scene, const std::vector<Viewport>& views, int width, int height,
                   bool keepAspect) {
  StepScene(scene);
  glEnable(GL_SCISSOR_TEST);
  for (const Viewport& v : views) {
    glViewport(v.x, v.y, v.width, v.height);
    glScissor(v.x, v.y, v.width, v.height);
    if (keepAspect) SetProjection(SceneAspect(v.width, v.height, true));
    DrawScene(scene);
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

void QuitRenderer(Scene& scene) {
  cursor::Show(true);
  scene.BillTexture1.Release();
  std::exit(0);
}

}  // namespace nv::renderer
