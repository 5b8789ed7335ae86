#include "renderer/x11/glut_window.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/contract.h"
#include "renderer/x11/glx_setup.h"
#include "renderer/x11/key_hold.h"
#include "renderer/gl/renderer.h"
#include "renderer/gl/scene_views.h"
#include "renderer/x11/glut_cursor.h"
#include "renderer/x11/x_screen.h"

namespace nv::renderer {

namespace {

// What GLUT's callbacks work on: one run per process.
struct Run {
  Scene* scene = nullptr;
  SceneViews views;
  Display* xDisplay = nullptr;
  Window xWindow = None;
  SwapPacing pacing;
};
Run run;

// Every way out: the cursor shown again, then the scene's end.
[[noreturn]] void Quit(Scene& scene) {
  ShowGlutCursor(true);
  QuitRenderer(scene);
}

void OnReshape(int width, int height) { run.views.Resize(run.scene->Options, width, height); }

void OnMoved(int, int) { run.views.Moved(run.scene->Options); }

void OnDisplay() {
  ReadFrameClock(*run.scene);
  run.views.Draw(*run.scene);
  glutSwapBuffers();
  run.pacing.AfterSwap();
}

void OnIdle() { glutPostRedisplay(); }

// Mouse buttons, dragging, function and arrow keys are ignored.
void IgnoreMotion(int, int) {}
void IgnoreMouse(int, int, int, int) {}
void IgnoreSpecial(int, int, int) {}

// Any key that produces a character ends the run: the picture goes at
// once, the process once the keys are up again (else the key would repeat
// into the window that gets the focus).
void OnKeyboard(unsigned char, int, int) {
  HoldKeyboardX(run.xDisplay, run.xWindow);
  Quit(*run.scene);
}

// Fullscreen, and where one monitor is not the whole picture, over all.
void CoverMonitors() {
  const std::vector<Monitor>& monitors = run.views.monitors();
  const bool several = monitors.size() > 1;
  if (several && WindowManagerRuns(run.xDisplay) &&
      !WindowManagerSupports(run.xDisplay, "_NET_WM_FULLSCREEN_MONITORS")) {
    CoverUndecorated(run.xDisplay, run.xWindow, Bounds(monitors));
    return;
  }
  // Without a window manager this already spans the whole screen.
  glutFullScreen();
  if (several && WindowManagerRuns(run.xDisplay)) {
    RequestFullscreenMonitors(run.xDisplay, run.xWindow, monitors);
  }
}

// A window manager that crashed leaves the root naming its check window,
// and glutInit asks that window for its properties. The window being gone
// is Xlib's fatal BadWindow and then GLUT's fatal error; neither is: GLUT
// goes on as without a manager. glutInit asks nothing else of a window
// other than the root, so its only BadWindow on X_GetProperty is this one.
XErrorHandler xErrorsBeforeGlut = nullptr;
bool staleWmCheck = false;

int OnXErrorInGlutInit(Display* dpy, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->request_code == X_GetProperty) {
    staleWmCheck = true;
    return 0;
  }
  return xErrorsBeforeGlut(dpy, e);
}

// GLUT gives up (no context for the visual, as when the GL driver could
// not be loaded for lack of memory): its reason as our one line, and at
// once, before closing the display brings the X server's own complaints.
void OnGlutError(const char* format, va_list args) {
  if (staleWmCheck) {  // the failed read of the gone check window
    staleWmCheck = false;
    return;
  }
  std::fputs("Nivorelle.dll: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  _exit(1);
}

// Where the window lies on the screen, from the X server.
Rect LocateWindow(int width, int height) {
  Rect window{0, 0, width, height};
  Window ignored = None;
  XTranslateCoordinates(run.xDisplay, run.xWindow, DefaultRootWindow(run.xDisplay), 0, 0, &window.x,
                        &window.y, &ignored);
  return window;
}

}  // namespace

void RunStandalone(Scene& scene, int argc, char** argv, std::vector<Monitor> monitors,
                   double refreshHz) {
  run.scene = &scene;
  run.views = SceneViews(std::move(monitors), LocateWindow);

  glutInitErrorFunc(OnGlutError);
  xErrorsBeforeGlut = XSetErrorHandler(OnXErrorInGlutInit);
  glutInit(&argc, argv);
  XSetErrorHandler(xErrorsBeforeGlut);
  staleWmCheck = false;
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
  run.xDisplay = glXGetCurrentDisplay();
  run.xWindow = glXGetCurrentDrawable();

  glutReshapeFunc(OnReshape);
  glutDisplayFunc(OnDisplay);
  glutIdleFunc(OnIdle);
  glutMotionFunc(IgnoreMotion);
  glutMouseFunc(IgnoreMouse);
  glutKeyboardFunc(OnKeyboard);
  glutSpecialFunc(IgnoreSpecial);
  // A move alone changes where the monitors lie in the window.
  if (run.views.spansMonitors()) glutPositionFunc(OnMoved);

  StartFrameClock(scene);
  ShowGlutCursor(false);
  CoverMonitors();
  if (!InitScene(scene)) std::exit(1);
  run.pacing.Setup(scene.Options, refreshHz,
                   [] { return RequestSwapInterval1(run.xDisplay, run.xWindow); });
  glutMainLoop();
  Quit(scene);
}

}  // namespace nv::renderer
