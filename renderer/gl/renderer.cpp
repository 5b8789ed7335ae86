#include "renderer/gl/renderer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/contract.h"
#include "platform/handover.h"
#include "platform/monotonic_clock.h"
#include "platform/profile.h"
#include "platform/settings_schema.h"
#include "renderer/gl/bills_gl.h"
#include "renderer/gl/lights.h"

namespace nv::renderer {

namespace {

// A picture that cannot be read leaves its Texture empty (untextured
// bills); false only when it was read and found no memory for its texture.
bool LoadPicture(Texture& texture, const Folder& folder, const char* name) {
  Bitmap picture;
  if (!ReadBmpFile(folder, name, &picture)) return true;
  return texture.CreateFromBitmap(picture);
}

// Why the scene just set up cannot be shown, or nullptr. Mesa short of
// memory says GL_OUT_OF_MEMORY for a display list or texture it could not
// make, and leaves a window whose buffers it could not allocate without a
// colour buffer: every frame then draws nothing, without an error, and only
// reading a pixel back tells.
const char* SceneFault(bool picturesMade) {
  bool outOfMemory = !picturesMade;
  for (GLenum e; (e = glGetError()) != GL_NO_ERROR;) outOfMemory |= e == GL_OUT_OF_MEMORY;
  if (outOfMemory) return "not enough memory for the scene's OpenGL objects";
  GLubyte pixel[4];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  const GLenum read = glGetError();
  if (read == GL_INVALID_OPERATION || read == GL_INVALID_FRAMEBUFFER_OPERATION) {
    return "the OpenGL window has no colour buffer to draw into (out of memory?)";
  }
  if (read == GL_OUT_OF_MEMORY) return "not enough memory for the scene's OpenGL objects";
  return nullptr;
}

}  // namespace

bool InitScene(Scene& scene) {
  // One check of the folder for everything read from it.
  std::string unfit;
  const Folder handover = OpenHandoverFolder(&unfit);
  if (!unfit.empty())
    std::fprintf(stderr, "Nivorelle.dll: the folder %s is not used: %s\n", HandoverFolder().c_str(),
                 unfit.c_str());
  scene.BillCount = BillCountFromSetting(profile::GetInt(settings::kSection, settings::kNum.name,
                                                         settings::kNum.absent, handover,
                                                         kSettingsFileName));
  scene.Options = ReadDisplayOptions(profile::ReadFile(handover, kSettingsFileName).value_or(""));
  ApplyOverrides(scene.Overrides, scene.BillCount, scene.Options);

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

  const bool front = LoadPicture(scene.BillTexture1, handover, kFrontTextureName);
  const bool back = LoadPicture(scene.BillTexture2, handover, kBackTextureName);
  if (const char* why = SceneFault(front && back)) {
    std::fprintf(stderr, "Nivorelle.dll: %s\n", why);
    return false;
  }
  return true;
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

}  // namespace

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

void StartFrameClock(Scene& scene) {
  const int64_t frequency = MonotonicTicksPerSecond();
  StartFrameClock(scene, frequency, MonotonicTicks());
}

void ReadFrameClock(Scene& scene) { ReadFrameClock(scene, MonotonicTicks()); }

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
  scene.BillTexture1.Release();
  std::exit(0);
}

}  // namespace nv::renderer
