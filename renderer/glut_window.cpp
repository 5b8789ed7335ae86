#include "renderer/glut_window.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glx.h>

#include "platform/contract.h"
#include "platform/cursor.h"
#include "renderer/glx_setup.h"
#include "renderer/renderer.h"
#include "renderer/x_screen.h"

namespace nv::renderer {

namespace {

std::vector<Monitor> monitors;
bool spansMonitors = false;  // more than one monitor: one scene each
std::vector<Viewport> views;
int windowWidth = 0, windowHeight = 0;
Display* xDisplay = nullptr;
Window xWindow = None;
SwapPacing pacing;

// Where each monitor lies in the window, from its place on the screen.
void PlaceViews() {
  Rect window{0, 0, windowWidth, windowHeight};
  Window ignored = None;
  XTranslateCoordinates(xDisplay, xWindow, DefaultRootWindow(xDisplay), 0, 0, &window.x,
                        &window.y, &ignored);
  views = SceneViewports(monitors, window, Options.allMonitors);
}

void OnReshape(int width, int height) {
  glViewport(0, 0, width, height);
  windowWidth = width;
  windowHeight = height;
  if (spansMonitors) {
    PlaceViews();
  } else if (Options.keepAspect) {
    SetProjection(SceneAspect(width, height, true));
  }
}

void OnMoved(int, int) { PlaceViews(); }

void OnDisplay() {
  ReadFrameClock();
  if (spansMonitors) {
    RenderFrameOn(views, windowWidth, windowHeight, Options.keepAspect);
  } else {
    RenderFrame();
  }
  glutSwapBuffers();
  pacing.AfterSwap();
}

void OnIdle() { glutPostRedisplay(); }

// Mouse buttons, dragging, function and arrow keys are ignored.
void IgnoreMotion(int, int) {}
void IgnoreMouse(int, int, int, int) {}
void IgnoreSpecial(int, int, int) {}

// Any key that produces a character ends the run.
void OnKeyboard(unsigned char, int, int) { QuitRenderer(); }

// Fullscreen, and where one monitor is not the whole picture, over all.
void CoverMonitors() {
  const bool several = monitors.size() > 1;
  if (several && WindowManagerRuns(xDisplay) &&
      !WindowManagerSupports(xDisplay, "_NET_WM_FULLSCREEN_MONITORS")) {
    CoverUndecorated(xDisplay, xWindow, Bounds(monitors));
    return;
  }
  // Without a window manager this already spans the whole screen.
  glutFullScreen();
  if (several && WindowManagerRuns(xDisplay)) {
    RequestFullscreenMonitors(xDisplay, xWindow, monitors);
  }
}

}  // namespace

void RunStandalone(int argc, char** argv, std::vector<Monitor> found, double refreshHz) {
  monitors = std::move(found);
  spansMonitors = monitors.size() > 1;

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
  xDisplay = glXGetCurrentDisplay();
  xWindow = glXGetCurrentDrawable();

  glutReshapeFunc(OnReshape);
  glutDisplayFunc(OnDisplay);
  glutIdleFunc(OnIdle);
  glutMotionFunc(IgnoreMotion);
  glutMouseFunc(IgnoreMouse);
  glutKeyboardFunc(OnKeyboard);
  glutSpecialFunc(IgnoreSpecial);
  // A move alone changes where the monitors lie in the window.
  if (spansMonitors) glutPositionFunc(OnMoved);

  StartFrameClock();
  cursor::Show(false);
  CoverMonitors();
  InitScene();
  pacing.Setup(Options, refreshHz, [] { return RequestSwapInterval1(xDisplay, xWindow); });
  glutMainLoop();
  QuitRenderer();
}

}  // namespace nv::renderer
