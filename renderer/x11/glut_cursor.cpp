#include "renderer/x11/glut_cursor.h"

#include <GL/freeglut.h>

namespace nv::renderer {

namespace {
int displayCount = 0;
}

int ShowGlutCursor(bool show) {
  displayCount += show ? 1 : -1;
  glutSetCursor(displayCount < 0 ? GLUT_CURSOR_NONE : GLUT_CURSOR_INHERIT);
  return displayCount;
}

}  // namespace nv::renderer
