// A bare GLUT loop doing the renderer's GL work per frame and per bill, with
// no simulation: the bills, light and camera stand still where the renderer
// has them a few seconds into a run, so both draw a like picture. The
// renderer's fps divided by this one's shows the renderer's own overhead.
//   nv_bare_glut_loop BILLS [SECONDS into the run, default 4]
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "renderer/scene/simulation.h"

namespace {

// main fills these globals once, before glutMainLoop; Display only reads them, so the same scene
// is drawn in each frame.
nv::renderer::Simulation sim;
int bills = 2000;
GLuint list = 0;
float lightYaw = 0, lightPitch = 0;
float camera[3] = {0, 0, 0}, pitch = 0, yaw = 0;

void Display() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Eye at the origin looking down -z is the identity, so this adds the call's cost without moving
  // anything.
  gluLookAt(0, 0, 0, 0, 0, -1, 0, 1, 0);
  const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1}, diffuse[4] = {0.6f, 0.6f, 0.6f, 1},
                specular[4] = {0.9f, 0.9f, 0.9f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glPushMatrix();
  glRotatef(lightYaw, 0, 1, 0);
  glRotatef(lightPitch, 1, 0, 0);
  glTranslatef(0, 0, 9.8f);
  // GL transforms position and direction by the matrix current at the call, so both must be set
  // before the pop. With yaw and pitch 0 the lamp sits at (0, 0, 9.8) and shines back through the
  // origin. The camera is applied later, so it does not move the light.
  const GLfloat position[4] = {0, 0, 0, 1}, direction[3] = {0, 0, -1};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
  glPopMatrix();
  glTranslatef(camera[0], camera[1], camera[2]);
  glRotatef(pitch, 1, 0, 0);
  glRotatef(yaw, 0, 1, 0);
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 100);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  for (int i = 0; i < bills; ++i) {
    const nv::renderer::Bill& b = sim.BillPool[i];
    glColor3f(0.5f, 0.5f, 0.5f);
    glPushMatrix();
    glTranslatef(b.x, b.y, b.z);
    // The call nearest the vertices acts first: a bill turns about z, then x, then y, and is then
    // moved to its place.
    glRotatef(b.angleY, 0, 1, 0);
    glRotatef(b.angleX, 1, 0, 0);
    glRotatef(b.angleZ, 0, 0, 1);
    glCallList(list);
    glPopMatrix();
  }
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glutSwapBuffers();
}

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  if (argc > 1) bills = std::atoi(argv[1]);
  // Text that is not a number gives 0, an empty scene. Both clamps come before bills is used as an
  // index into BillPool.
  if (bills < 0) bills = 0;
  if (bills > nv::renderer::MaxBills) bills = nv::renderer::MaxBills;
  unsigned mode = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE;
  glutInitDisplayMode(mode);
  if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) glutInitDisplayMode(mode & ~unsigned(GLUT_MULTISAMPLE));
  glutInitWindowSize(1024, 768);
  glutInitWindowPosition(0, 0);
  glutCreateWindow("bare_glut_loop");
  glutDisplayFunc(Display);
  glutIdleFunc(glutPostRedisplay);
  glutKeyboardFunc([](unsigned char, int, int) { std::exit(0); });
  glutFullScreen();

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(80.0, 1024.0 / 768.0, 0.05, 14.0);
  glMatrixMode(GL_MODELVIEW);
  const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1}, specular[4] = {0.9f, 0.9f, 0.9f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 30);
  // A half-angle of 30 degrees: from 9.8 away the cone is about 5.7 in radius at the origin (9.8 *
  // tan 30).
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 30);
  glEnable(GL_LIGHT0);

  // The list holds no colour, so the glColor3f before each call decides it, through
  // GL_COLOR_MATERIAL.
  list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glTexCoord2f(0.039f, 0.242f);
  glVertex2f(-0.03f, -0.015f);
  glTexCoord2f(0.953f, 0.242f);
  glVertex2f(0.03f, -0.015f);
  glTexCoord2f(0.953f, 0.796f);
  glVertex2f(0.03f, 0.015f);
  glTexCoord2f(0.039f, 0.796f);
  glVertex2f(-0.03f, 0.015f);
  glEnd();
  glEndList();
  // The renderer's scene at the given time (20 frames a second), kept still.
  const double seconds = argc > 2 ? std::atof(argv[2]) : 4.0;
  nv::renderer::InitDrift(sim, 30);
  sim.BillCount = bills;
  for (int i = 0; i < bills; ++i) nv::renderer::SpawnBill(sim, i, false);
  // The default 4 s gives 80 steps of 0.05 s; a part step is dropped (0.99 s gives 19), and zero
  // or less runs none.
  for (int frame = 0; frame < int(seconds * 20); ++frame) {
    nv::renderer::UpdateDrift(sim, 30, 0.05f);
    nv::renderer::UpdateBills(sim, 0.05f);
  }
  const nv::renderer::DriftBank& drift = sim.Drift;
  lightYaw = float(nv::renderer::DriftValue(drift, 23, 5, 720, 0));
  lightPitch = float(nv::renderer::DriftValue(drift, 24, 5, 720, 0));
  const double f = nv::renderer::DriftValue(drift, 5, 10, 0.5, 0.2);
  camera[0] = float(-nv::renderer::DriftValue(drift, 4, 10, 0.5, -0.25));
  camera[1] = float(-f);
  camera[2] = float(-nv::renderer::DriftValue(drift, 6, 10, 2, -0.2));
  // The sine takes radians and the result is degrees, so pitch stays within 15 either way and is 0
  // at f = 0.65.
  pitch = float(15 * std::sin(f - 0.65));
  yaw = float(drift.phase[2] * 5);

  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);

  std::vector<unsigned char> texels(256 * 256 * 3);
  // Each texel is (200, 90, 90). A row is 768 bytes, a multiple of 4, so GL's default unpack
  // alignment fits without padding.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = (i % 3 == 0) ? 200 : 90;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // This filter needs the full mipmap chain built below; without it the texture is incomplete and
  // GL draws untextured. The texture stays bound, so Display need not bind it.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  glutMainLoop();
}
