#pragma once
// What the fuzz targets share: an invariant check that stops the run, and
// whole-file reads and writes in the target's own folder.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Unlike assert, never compiled out: a broken invariant is a finding.
#define CHECK(cond)                                                              \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "invariant failed: %s (line %d)\n", #cond, __LINE__); \
      std::abort();                                                              \
    }                                                                            \
  } while (0)

namespace fuzzsupport {

// contents made size bytes long with a line of filler (one line, not a
// million: each pass over the file stays cheap) or cut to that size.
inline void Pad(std::string& contents, size_t size) {
  if (contents.size() < size) {
    contents.resize(size - 1, 'x');
    contents += '\n';
  } else {
    contents.resize(size);
  }
}

// The names in dir, without "." and "..".
inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

// The input as command-line words: NUL bytes end each one; a last word
// without one counts unless it is empty. Appended to args.
inline void SplitWords(const uint8_t* data, size_t size, std::vector<std::string>& args) {
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  if (!word.empty()) args.push_back(word);
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string s(in ? size_t(in.tellg()) : 0, '\0');
  in.seekg(0);
  in.read(s.data(), std::streamsize(s.size()));
  return s;
}

inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace fuzzsupport
