/*
 * Sets up the spot lights, then derives their colours and places and the camera's sway from the
 * drift bank. PlaceLights must run before ApplyCameraSway, under the bare view, because the sway
 * is multiplied onto the matrix and would otherwise carry the lights with it.
 */
#include "renderer/gl/lights.h"

#include <GL/gl.h>

#include <cmath>

#include "renderer/scene/drift.h"

namespace nv::renderer {

void InitLights(int count, float ambientLevel, float specularLevel) {
  if (count > 8) count = 8;
  for (int g = 0; g < count; ++g) {
    if (g == 0) {
      const GLfloat ambient[4] = {ambientLevel, ambientLevel, ambientLevel, 1.0f};
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
      const GLfloat specular[4] = {specularLevel, specularLevel, specularLevel, 1.0f};
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    }
    glLightf(LightIds[g], GL_SPOT_EXPONENT, 30.0f);
    glLightf(LightIds[g], GL_SPOT_CUTOFF, 30.0f);
    glEnable(LightIds[g]);
  }
}

void PlaceLights(const DriftBank& drift, int count, float ambientLevel, float diffuseLevel,
                 float specularLevel, float intensity, float distance) {
  // Two lights are all the drift bank has slots for.
  if (count > 2) count = 2;
  for (int g = 0; g < count; ++g) {
    GLfloat ambient[4] = {0, 0, 0, 1.0f};
    GLfloat diffuse[4] = {0, 0, 0, 1.0f};
    GLfloat specular[4] = {0, 0, 0, 1.0f};
    for (int c = 0; c < 3; ++c) {
      // A lone light keeps a steady colour; with two, each channel wavers between 0.1 and 1 times
      // its level.
      if (g == 0 && count == 1) {
        ambient[c] = ambientLevel * intensity;
        diffuse[c] = diffuseLevel * intensity;
        specular[c] = specularLevel * intensity;
      } else {
        // Light g uses slots 20 + 5g to 24 + 5g, three for colour and two for angles: 20 to 24,
        // then 25 to 29.
        const double m = DriftValue(drift, 20 + 5 * g + c, 30, 0.9, 0.1);
        ambient[c] = GLfloat(m * ambientLevel * intensity);
        diffuse[c] = GLfloat(m * diffuseLevel * intensity);
        specular[c] = GLfloat(m * specularLevel * intensity);
      }
    }
    if (g == 0) glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightfv(LightIds[g], GL_AMBIENT, ambient);
    glLightfv(LightIds[g], GL_DIFFUSE, diffuse);
    glLightfv(LightIds[g], GL_SPECULAR, specular);
    glPushMatrix();
    glRotatef(GLfloat(DriftValue(drift, 23 + 5 * g, 5, 720, 0)), 0.0f, 1.0f, 0.0f);
    glRotatef(GLfloat(DriftValue(drift, 24 + 5 * g, 5, 720, 0)), 1.0f, 0.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, distance);
    const GLfloat position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat direction[3] = {0.0f, 0.0f, -1.0f};
    // GL transforms both by the matrix current at the call, so the light lands distance away along
    // the turned z axis and its -z direction points back at the origin.
    glLightfv(LightIds[g], GL_POSITION, position);
    glLightfv(LightIds[g], GL_SPOT_DIRECTION, direction);
    glPopMatrix();
  }
}

void ApplyCameraSway(const DriftBank& drift) {
  const double e = DriftValue(drift, 4, 10, 0.5, -0.25);
  const double f = DriftValue(drift, 5, 10, 0.5, 0.2);
  const double g = DriftValue(drift, 6, 10, 2, -0.2);
  // Read without the sine, so the yaw can keep turning instead of swinging within a span.
  const double yaw = drift.phase[2] * 5;
  glTranslatef(GLfloat(-e), GLfloat(-f), GLfloat(-g));
  // Pitch follows height: f = 0.2 tilts by about -6.5 degrees, f = 0.7 by about 0.75.
  glRotatef(GLfloat(15 * std::sin(f - 0.65)), 1.0f, 0.0f, 0.0f);
  glRotatef(GLfloat(yaw), 0.0f, 1.0f, 0.0f);
}

}  // namespace nv::renderer
