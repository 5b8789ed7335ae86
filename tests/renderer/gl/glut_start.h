#pragma once
// freeglut started once per test program, as the renderer starts it: RGB,
// double-buffered, with depth, windows of width x height.
#include <GL/freeglut.h>

namespace nvtest {

inline void StartGlut(const char* program, int width, int height) {
  int argc = 1;
  char name[64] = {};
  for (int i = 0; program[i] && i < 63; ++i) name[i] = program[i];
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(width, height);
}

}  // namespace nvtest
