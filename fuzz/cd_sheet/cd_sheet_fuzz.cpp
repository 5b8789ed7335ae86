// libFuzzer target: a CD image's cue sheet or table of contents, as the
// launcher checks it before libcdio opens the files it names. Beyond not
// crashing: it never blocks (a FIFO sits beside the sheet, libFuzzer's
// timeout catches a hang); a sheet that names no file is readable; one with
// a line naming the FIFO, or a folder, is not; one whose named files are
// all the regular file beside it is.
//
// Input: one byte choosing the image's kind (a .cue, a .toc, a .bin with the
// sheet as its .cue beside it, an image of no sheet), then the sheet.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/sound/cd_image.h"

namespace {

// One folder per process, under TMPDIR, with a data file, a FIFO and a
// folder beside the sheet. Never destroyed, so the exit handler can still
// remove it.
const std::string& Folder() {
  static const std::string* const dir = [] {
    const char* t = std::getenv("TMPDIR");
    auto* d = new std::string(std::string(t && *t ? t : "/tmp") + "/nv-cd-sheet-fuzz." +
                              std::to_string(getpid()));
    mkdir(d->c_str(), 0700);
    fuzzsupport::Spit(*d + "/a.bin", std::string(2352, '\0'));
    mkfifo((*d + "/f.bin").c_str(), 0600);
    mkdir((*d + "/d").c_str(), 0700);
    std::atexit([] {
      for (const char* n : {"/a.bin", "/f.bin", "/disc.cue", "/disc.toc", "/disc.bin", "/disc.iso"})
        unlink((Folder() + n).c_str());
      rmdir((Folder() + "/d").c_str());
      rmdir(Folder().c_str());
    });
    return d;
  }();
  return *dir;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The names the sheet's FILE, AUDIOFILE and DATAFILE lines give, as
// written (quoted or up to a blank).
std::vector<std::string> Named(const std::string& sheet) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos <= sheet.size()) {
    size_t end = sheet.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = sheet.size();
    std::string line = sheet.substr(pos, end - pos);
    pos = end + 1;
    line.erase(0, line.find_first_not_of(" \t") == std::string::npos
                      ? line.size()
                      : line.find_first_not_of(" \t"));
    const size_t wordEnd = std::min(line.find_first_of(" \t"), line.size());
    const std::string word = Lower(line.substr(0, wordEnd));
    if (word != "file" && word != "audiofile" && word != "datafile") continue;
    line.erase(0, wordEnd);
    line.erase(0, std::min(line.find_first_not_of(" \t"), line.size()));
    std::string name;
    if (!line.empty() && line[0] == '"') {
      name = line.substr(1, line.find('"', 1) == std::string::npos ? std::string::npos
                                                                   : line.find('"', 1) - 1);
    } else {
      name = line.substr(0, line.find_first_of(" \t"));
    }
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 8192) return 0;
  const std::string& dir = Folder();
  const std::string sheet(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const char* const kinds[] = {"/disc.cue", "/disc.toc", "/disc.bin", "/disc.iso"};
  const int kind = data[0] % 4;
  const std::string sheetPath = dir + (kind == 1 ? "/disc.toc" : "/disc.cue");
  const std::string image = dir + kinds[kind];
  fuzzsupport::Spit(sheetPath, sheet);
  if (kind >= 2) fuzzsupport::Spit(image, std::string(2352, '\0'));

  const bool readable = nv::CdImageReadable(image);
  if (kind == 3) {
    CHECK(readable);  // no sheet is read for it
  } else {
    const std::vector<std::string> names = Named(sheet);
    bool fifoOrFolder = false, allData = true;
    for (const std::string& n : names) {
      const std::string path = n[0] == '/' ? n : dir + "/" + n;
      fifoOrFolder = fifoOrFolder || path == dir + "/f.bin" || path == dir + "/d" ||
                     path == dir + "/d/";
      allData = allData && (n == "a.bin" || path == dir + "/a.bin");
    }
    if (names.empty() || allData) CHECK(readable);
    if (fifoOrFolder) CHECK(!readable);
  }
  for (const char* n : kinds) unlink((dir + n).c_str());
  return 0;
}
