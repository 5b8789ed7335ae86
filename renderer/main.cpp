// Nivorelle.dll: the fullscreen renderer, started by the launcher for each run.
#include <GL/freeglut.h>
#include <GL/gl.h>

#include "platform/contract.h"
#include "platform/frame_clock.h"
#include "renderer/renderer.h"

namespace {

void OnReshape(int width, int height) { glViewport(0, 0, width, height); }

void OnDisplay() {
  const int64_t now = nv::FrameCounter();
  nv::renderer::FrameClockMs =
      uint32_t((now - nv::renderer::ClockStart) * 1000 / nv::renderer::ClockFrequency);
  nv::renderer::RenderFrame();
  glutSwapBuffers();
}

void OnIdle() { glutPostRedisplay(); }

// Mouse buttons, dragging, function and arrow keys are ignored.
void IgnoreMotion(int, int) {}
void IgnoreMouse(int, int, int, int) {}
void IgnoreSpecial(int, int, int) {}

// Any key that produces a character ends the run.
void OnKeyboard(unsigned char, int, int) { nv::renderer::QuitRenderer(); }

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  unsigned int mode = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE;
  glutInitDisplayMode(mode);
  // Without a multisampled visual, run without multisampling.
  if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) {
    mode &= ~unsigned(GLUT_MULTISAMPLE);
    glutInitDisplayMode(mode);
  }
  glutInitWindowSize(1024, 768);
  // Without a window manager, fullscreen keeps the position: start at 0,0
  // so the window covers the screen exactly.
  glutInitWindowPosition(0, 0);
  glutCreateWindow(nv::kRendererWindowTitle);

  glutReshapeFunc(OnReshape);
  glutDisplayFunc(OnDisplay);
  glutIdleFunc(OnIdle);
  glutMotionFunc(IgnoreMotion);
  glutMouseFunc(IgnoreMouse);
  glutKeyboardFunc(OnKeyboard);
  glutSpecialFunc(IgnoreSpecial);

  nv::renderer::ClockFrequency = nv::FrameCounterFrequency();
  nv::renderer::ClockStart = nv::FrameCounter();
  nv::renderer::InitScene();
  glutMainLoop();
  nv::renderer::QuitRenderer();
}
