#pragma once
// Pictures in memory and the BMP reader that fills them. No OpenGL here.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/safe_open.h"

namespace nv::renderer {

// An uncompressed picture, top row first, rows unpadded. 8 bits: intensity;
// 24: red, green, blue; 32: red, green, blue, alpha. Empty: no pixels and
// all numbers 0.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  virtual ~Bitmap();
  // Frees the pixels; every field back to 0.
  virtual void Release();
  // Release, then room for width x height pixels. False, and empty, when an
  // argument is 0 or negative, the depth is above 32 bits, the size does not
  // fit an int, or memory runs out.
  bool Allocate(int width, int height, int bitsPerPixel);

  int bitsPerPixel = 0;
  int width = 0;
  int height = 0;
  int rowBytes = 0;   // width * ((bitsPerPixel + 7) / 8)
  int sizeBytes = 0;  // rowBytes * height
  std::unique_ptr<unsigned char[]> pixels;
};

// One C stream, closed by the destructor on every way out.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { Close(); }
  // Reading modes only; anything but a regular file fails, without blocking.
  bool Open(const char* path, const char* mode);
  // The file name in a folder held open, for reading.
  bool Open(const Folder& folder, const std::string& name);
  // True only if all byteCount bytes were read.
  bool Read(void* buffer, size_t byteCount);
  // To offset from the start of the file.
  bool Seek(long offset);
  void Close();

  FILE* stream = nullptr;
};

// A picture-file reader: fills bitmap from the file at path.
using BitmapReader = bool (*)(const char* path, Bitmap* bitmap);

// The largest pixel block ReadBmpFile takes on: a 4096 x 4096 picture at
// 32 bits. Bigger headers are refused before anything is allocated.
inline constexpr long long kMaxBmpPixelBlockBytes = 64ll << 20;

// Uncompressed Windows BMP at 8, 24 or 32 bits, either row order, with a
// 40-byte (or longer) information header. On failure bitmap is untouched,
// or empty when the failure came after it was allocated.
bool ReadBmpFile(const char* path, Bitmap* bitmap);
// The same for the file name in a folder held open.
bool ReadBmpFile(const Folder& folder, const std::string& name, Bitmap* bitmap);

}  // namespace nv::renderer
