// libFuzzer target: ReadBmpFile on arbitrary bytes. Whatever the headers
// claim, it must neither crash nor read or write out of bounds, and a picture
// it accepts must be consistent.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "renderer/scene/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("bmp", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
  nv::renderer::Bitmap bitmap;
  if (nv::renderer::ReadBmpFile(path.c_str(), &bitmap)) {
    const int bytes = (bitmap.bitsPerPixel + 7) / 8;
    if (bitmap.rowBytes != bitmap.width * bytes ||
        bitmap.sizeBytes != bitmap.rowBytes * bitmap.height || !bitmap.pixels) {
      std::abort();
    }
    volatile unsigned char last = bitmap.pixels[size_t(bitmap.sizeBytes) - 1];
    (void)last;
  }
  return 0;
}
