#pragma once
// CD images as libcdio opens them: a .cue sheet, a cdrdao .toc or a .bin
// with its sheet beside it.
#include <string>

namespace nv {

// A drive, or an image whose files are all regular files: libcdio opens
// them by name itself and would block for good on a FIFO among them.
bool CdImageReadable(const std::string& image);

}  // namespace nv
