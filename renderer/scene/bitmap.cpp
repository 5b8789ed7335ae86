/*
 * Reads uncompressed BMP pictures of 8, 24 or 32 bits into a Bitmap with unpadded rows, top row
 * first. Both ReadBmpFile forms open an InputFile and pass it to ReadBmp, which checks the
 * headers, reads the whole pixel block and only then has the Bitmap allocate its own memory and
 * copies row by row. Failures are reported as false, not thrown.
 */
#include "renderer/scene/bitmap.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/safe_open.h"

namespace nv::renderer {

Bitmap::~Bitmap() { Bitmap::Release(); }

void Bitmap::Release() {
  pixels.reset();
  bitsPerPixel = width = height = rowBytes = sizeBytes = 0;
}

bool Bitmap::Allocate(int w, int h, int bits) {
  // Emptied before the checks, so a refused size or failed allocation leaves an empty Bitmap, not
  // the old picture. The size fields are filled in only once the memory is there.
  Release();
  if (w <= 0 || h <= 0 || bits <= 0 || bits > 32) return false;
  const long long row = static_cast<long long>(w) * ((bits + 7) / 8);
  // Dividing avoids computing a product that is too large: 10000 pixels at 24 bits make rows of
  // 30000 bytes, so at most 71582 rows pass. The earlier checks keep row at 1 or more.
  if (row > INT_MAX || h > INT_MAX / row) return false;
  const long long size = row * h;
  pixels.reset(new (std::nothrow) unsigned char[size_t(size)]);
  if (!pixels) return false;
  bitsPerPixel = bits;
  width = w;
  height = h;
  rowBytes = int(row);
  sizeBytes = int(size);
  return true;
}

bool InputFile::Open(const char* path, const char* mode) {
  Close();
  // Only reading: the picture may have been swapped for a FIFO or a device.
  if (!path || !mode || mode[0] != 'r' || std::strchr(mode, '+')) return false;
  stream = FopenForReading(path);
  return stream != nullptr;
}

bool InputFile::Open(const Folder& folder, const std::string& name) {
  Close();
  stream = FopenForReading(folder, name);
  return stream != nullptr;
}

bool InputFile::Read(void* buffer, size_t byteCount) {
  // A short read counts as failure, so a truncated file is refused even though part of the buffer
  // has been written.
  return stream && std::fread(buffer, 1, byteCount, stream) == byteCount;
}

bool InputFile::Seek(long offset) { return stream && std::fseek(stream, offset, SEEK_SET) == 0; }

void InputFile::Close() {
  if (stream) {
    std::fclose(stream);
    stream = nullptr;
  }
}

namespace {

bool ReadU8(InputFile& f, uint8_t& v) { return f.Read(&v, 1); }

bool ReadU16(InputFile& f, uint16_t& v) {
  uint8_t b[2];
  if (!f.Read(b, 2)) return false;
  // BMP numbers are little-endian; putting them together from bytes gives the same value on any
  // host.
  v = uint16_t(b[0] | b[1] << 8);
  return true;
}

bool ReadU32(InputFile& f, uint32_t& v) {
  uint8_t b[4];
  if (!f.Read(b, 4)) return false;
  v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// The picture from an open file; bitmap as ReadBmpFile leaves it.
bool ReadBmp(InputFile& file, Bitmap* bitmap) {
  uint8_t magicB = 0, magicM = 0;
  uint16_t reserved1, reserved2;
  uint32_t fileSize, pixelOffset;
  if (!ReadU8(file, magicB) || !ReadU8(file, magicM) || !ReadU32(file, fileSize) ||
      !ReadU16(file, reserved1) || !ReadU16(file, reserved2) || !ReadU32(file, pixelOffset)) {
    return false;
  }
  if (magicB != 'B' || magicM != 'M') return false;

  uint32_t headerSize, rawWidth, rawHeight, compression, imageSize, xRes, yRes, used, important;
  uint16_t planes, bits;
  if (!ReadU32(file, headerSize) || !ReadU32(file, rawWidth) || !ReadU32(file, rawHeight) ||
      !ReadU16(file, planes) || !ReadU16(file, bits) || !ReadU32(file, compression) ||
      !ReadU32(file, imageSize) || !ReadU32(file, xRes) || !ReadU32(file, yRes) ||
      !ReadU32(file, used) || !ReadU32(file, important)) {
    return false;
  }
  // Height is signed in a BMP: negative means the rows are stored from the top down.
  const int32_t width = int32_t(rawWidth);
  const int32_t height = int32_t(rawHeight);
  if (compression != 0 || width <= 0 || height == 0) return false;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  // Sizes in 64 bits and capped, so that no header can make the block
  // wrap around or ask for gigabytes.
  if (height == INT32_MIN) return false;
  const long long rows = height < 0 ? -static_cast<long long>(height) : height;
  // File rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes and occupy 12.
  const long long fileRowBytes = (static_cast<long long>(bits / 8) * width + 3) / 4 * 4;
  if (fileRowBytes > kMaxBmpPixelBlockBytes || rows > kMaxBmpPixelBlockBytes / fileRowBytes) {
    return false;
  }
  const size_t blockBytes = size_t(fileRowBytes * rows);

  // Where long has 32 bits, a larger offset would turn negative in the cast.
  if (pixelOffset > uint32_t(LONG_MAX) || !file.Seek(long(pixelOffset))) return false;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[blockBytes]);
  // Everything is read before the Bitmap is touched, so a bad header or short file leaves the
  // caller's old picture in place.
  if (!block || !file.Read(block.get(), blockBytes)) return false;

  if (!bitmap->Allocate(width, int(rows), bits)) return false;
  const int pixelBytes = bits / 8;
  for (long long k = 0; k < rows; ++k) {
    // Bottom-up files are flipped here: with 3 rows, output row 0 comes from file row 2.
    const long long fileRow = height > 0 ? rows - 1 - k : k;
    const uint8_t* src = block.get() + fileRow * fileRowBytes;
    unsigned char* dst = bitmap->pixels.get() + k * bitmap->rowBytes;
    if (pixelBytes == 1) {
      // Copies the unpadded length, leaving the file's padding behind. The bytes are taken as they
      // are, without looking up a palette.
      std::memcpy(dst, src, size_t(bitmap->rowBytes));
      continue;
    }
    for (int x = 0; x < width; ++x, src += pixelBytes, dst += pixelBytes) {
      // BMP stores blue, green, red; swapping the outer two gives the red-first order of GL_RGB
      // and GL_RGBA.
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      if (pixelBytes == 4) dst[3] = src[3];
    }
  }
  return true;
}

}  // namespace

bool ReadBmpFile(const char* path, Bitmap* bitmap) {
  if (!bitmap || !path) return false;
  InputFile file;
  return file.Open(path, "rb") && ReadBmp(file, bitmap);
}

bool ReadBmpFile(const Folder& folder, const std::string& name, Bitmap* bitmap) {
  if (!bitmap) return false;
  InputFile file;
  return file.Open(folder, name) && ReadBmp(file, bitmap);
}

}  // namespace nv::renderer
