/*
 * Turns a decoded Bitmap into a mipmapped GL texture. LoadTexture decodes first and reaches the GL
 * object only when that worked, while CreateFromBitmap frees the old name before it generates a
 * new one. Between calls handle carries the name plus one, so Bind and Release subtract it again.
 */
#include "renderer/gl/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace nv::renderer {

bool Texture::LoadTexture(const char* path, BitmapReader reader) {
  Bitmap bitmap;
  if (!reader || !reader(path, &bitmap)) return false;
  return CreateFromBitmap(bitmap);
}

bool Texture::CreateFromBitmap(const Bitmap& bitmap) {
  Release();
  GLuint name = 0;
  glGenTextures(1, &name);
  handle = name + 1;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Minification reads from the nearest mipmap level, so the texture needs the full chain
  // gluBuild2DMipmaps makes; with the base level alone it would be incomplete and draw as if
  // untextured.
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  GLint components = 3;
  GLenum format = GL_RGB;
  if (bitmap.bitsPerPixel == 8) {
    components = 1;
    format = GL_LUMINANCE;
  } else if (bitmap.bitsPerPixel == 32) {
    components = 4;
    format = GL_RGBA;
  }
  // Bitmap rows are unpadded; a 3-pixel-wide picture has 9-byte rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (bitmap.pixels) {
    const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, components, bitmap.width, bitmap.height,
                                          format, GL_UNSIGNED_BYTE, bitmap.pixels.get());
    if (built == GLU_OUT_OF_MEMORY) return false;
  }
  return true;
}

// handle - 1 would wrap to the largest name for an empty Texture.
void Texture::Bind() { glBindTexture(GL_TEXTURE_2D, handle != 0 ? handle - 1 : 0); }

void Texture::Release() {
  if (handle != 0) {
    const GLuint name = handle - 1;
    glDeleteTextures(1, &name);
    handle = 0;
  }
}

}  // namespace nv::renderer
