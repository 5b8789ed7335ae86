#pragma once
// Writes small BMP files for the tests and benchmarks: any header values,
// pixels given top row first in file byte order (blue, green, red[, alpha]).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace nvtest {

struct BmpFixture {
  int32_t width = 1;
  int32_t height = 1;  // negative: rows stored top row first
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t infoHeaderSize = 40;
  uint32_t paletteBytes = 0;  // between the headers and the pixels
  // width x |height| pixels, top row first, (bits / 8) bytes each, file order.
  std::vector<uint8_t> pixels;
};

inline void PutU16(std::string& s, uint32_t v) {
  s += char(v & 0xff);
  s += char((v >> 8) & 0xff);
}
inline void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
}

// The file's bytes. Rows are padded to 4 bytes and stored bottom row first
// for a positive height.
inline std::string BmpBytes(const BmpFixture& b) {
  const int64_t rows = b.height < 0 ? -int64_t(b.height) : b.height;
  const int64_t pixelBytes = b.bits / 8;
  const int64_t rowBytes = pixelBytes * b.width;
  const int64_t fileRow = (rowBytes + 3) / 4 * 4;
  const uint32_t offset = 14 + b.infoHeaderSize + b.paletteBytes;
  std::string s;
  s += "BM";
  PutU32(s, uint32_t(offset + uint64_t(fileRow) * uint64_t(rows)));  // ignored by readers
  PutU32(s, 0);
  PutU32(s, offset);
  PutU32(s, b.infoHeaderSize);
  PutU32(s, uint32_t(b.width));
  PutU32(s, uint32_t(b.height));
  PutU16(s, 1);
  PutU16(s, b.bits);
  PutU32(s, b.compression);
  PutU32(s, 0);
  PutU32(s, 2835);
  PutU32(s, 2835);
  PutU32(s, 0);
  PutU32(s, 0);
  s.resize(14 + b.infoHeaderSize, '\0');
  for (uint32_t i = 0; i < b.paletteBytes; ++i) s += char(i * 7);
  // Pixels that do not match the header go in as they are.
  if (uint64_t(b.pixels.size()) != uint64_t(rowBytes) * uint64_t(rows)) {
    s.append(b.pixels.begin(), b.pixels.end());
    return s;
  }
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t src = b.height > 0 ? rows - 1 - r : r;
    s.append(reinterpret_cast<const char*>(b.pixels.data() + src * rowBytes), size_t(rowBytes));
    s.append(size_t(fileRow - rowBytes), char(0xEE));
  }
  return s;
}

// A 24-bit picture of one colour (r, g, b).
inline std::string SolidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  BmpFixture s;
  s.width = width;
  s.height = height;
  for (int i = 0; i < width * height; ++i) {
    s.pixels.push_back(b);
    s.pixels.push_back(g);
    s.pixels.push_back(r);
  }
  return BmpBytes(s);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace nvtest
