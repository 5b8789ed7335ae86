#include "renderer/gl/bills_gl.h"

#include <GL/gl.h>

#include "renderer/scene/simulation.h"

namespace nv::renderer {

unsigned int BuildBillList(Simulation& sim) {
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  // A 2:1 quad showing the printed part of the bill picture.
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
  const int count = sim.BillsInPlay();
  for (int i = 0; i < count; ++i) SpawnBill(sim, i, false);
  return list;
}

void DrawBills(const Simulation& sim, unsigned int billList) {
  const int count = sim.BillsInPlay();
  for (int i = 0; i < count; ++i) {
    const Bill& b = sim.BillPool[i];
    glColor3f(0.5f, 0.5f, 0.5f);
    glPushMatrix();
    glTranslatef(b.x, b.y, b.z);
    // y, then x, then z: angleX = 90 lays the bill flat whatever the others.
    glRotatef(b.angleY, 0.0f, 1.0f, 0.0f);
    glRotatef(b.angleX, 1.0f, 0.0f, 0.0f);
    glRotatef(b.angleZ, 0.0f, 0.0f, 1.0f);
    glCallList(billList);
    glPopMatrix();
  }
}

}  // namespace nv::renderer
