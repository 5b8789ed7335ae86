#pragma once
// The spot light circling the eye and the camera sway, both driven by the
// drift bank. Needs the renderer's GL context.

namespace nv::renderer {

// Light g is LightIds[g], GL_LIGHT0 to GL_LIGHT7.
extern const unsigned int LightIds[8];

// Intensity handed to PlaceLights every frame; nothing changes it.
extern float LightScale;

// Global ambient and material specular (with light 0), then spot exponent
// and cutoff for each light, and the light enabled. At most 8 lights.
void InitLights(int count, float ambientLevel, float specularLevel);

// Colours, position and spot direction of each light under the current
// (bare view) matrix, which it leaves as it found it. At most 2 lights.
void PlaceLights(int count, float ambientLevel, float diffuseLevel, float specularLevel,
                 float intensity, float distance);

// Multiplies the camera's drifting shift, pitch and yaw onto the matrix.
void ApplyCameraSway();

}  // namespace nv::renderer
