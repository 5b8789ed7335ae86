#include "platform/cursor.h"

#include <GL/freeglut.h>

namespace nv::cursor {

namespace {
int displayCount = 0;
}

int Show(bool show) {
  displayCount += show ? 1 : -1;
  glutSetCursor(displayCount < 0 ? GLUT_CURSOR_NONE : GLUT_CURSOR_INHERIT);
  return displayCount;
}

}  // namespace nv::cursor
