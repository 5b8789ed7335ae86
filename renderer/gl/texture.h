#pragma once
// Sole owner of one OpenGL texture object. Needs a current GL context.
#include <cstdint>

#include "renderer/scene/bitmap.h"

namespace nv::renderer {

class Texture {
 public:
  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture() { Release(); }

  // Reads path with reader into a temporary Bitmap and makes a texture of
  // it. False, with the Texture unchanged, when the reader fails.
  bool LoadTexture(const char* path, BitmapReader reader);
  // Replaces the held texture with a mipmapped one of bitmap (8, 24 or 32
  // bits) and leaves it bound to GL_TEXTURE_2D. False when GLU had no
  // memory for the picture (the texture then has none; OpenGL's own lack
  // of memory is its GL_OUT_OF_MEMORY).
  bool CreateFromBitmap(const Bitmap& bitmap);
  // An empty Texture binds texture 0.
  void Bind();
  void Release();

  uint32_t handle = 0;  // texture name + 1; 0 when empty
};

}  // namespace nv::renderer
