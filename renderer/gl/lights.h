#pragma once
// The spot light circling the eye and the camera sway, both driven by the
// drift bank. Needs the renderer's GL context.
#include <GL/gl.h>

namespace nv::renderer {

struct DriftBank;

// Light g is LightIds[g], GL_LIGHT0 to GL_LIGHT7.
inline constexpr unsigned int LightIds[8] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                                             GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};

// Intensity handed to PlaceLights every frame.
inline constexpr float LightScale = 1.0f;

// Global ambient and material specular (with light 0), then spot exponent
// and cutoff for each light, and the light enabled. At most 8 lights.
void InitLights(int count, float ambientLevel, float specularLevel);

// Colours, position and spot direction of each light under the current
// (bare view) matrix, which it leaves as it found it. At most 2 lights.
void PlaceLights(const DriftBank& drift, int count, float ambientLevel, float diffuseLevel,
                 float specularLevel, float intensity, float distance);

// Multiplies the camera's drifting shift, pitch and yaw onto the matrix.
void ApplyCameraSway(const DriftBank& drift);

}  // namespace nv::renderer
