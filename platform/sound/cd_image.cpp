/*
 * Decides whether a drive or CD image may be handed on for opening by name. The path itself is
 * checked first, then its extension tells whether a sheet belongs to it. Each data file such a
 * sheet names is checked as well, and one failure refuses the whole image.
 */
#include "platform/sound/cd_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/sound/mci_grammar.h"
#include "platform/safe_open.h"

namespace nv {

namespace {

// The data files a cue sheet (FILE) or a table of contents (FILE,
// AUDIOFILE, DATAFILE) names, beside it unless absolute.
std::vector<std::string> DataFiles(const std::string& sheetPath) {
  std::vector<std::string> names;
  FILE* f = FopenForReading(sheetPath);
  if (!f) return names;
  std::string sheet;
  char buf[4096];
  size_t n;
  // The 1 MiB cap bounds memory when something huge is given as a sheet.
  while (sheet.size() < (1u << 20) && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
    sheet.append(buf, n);
  std::fclose(f);
  const size_t slash = sheetPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : sheetPath.substr(0, slash + 1);
  auto skipBlanks = [](std::string_view& v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  };
  for (size_t pos = 0; pos < sheet.size();) {
    size_t end = sheet.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = sheet.size();
    std::string_view line(sheet.data() + pos, end - pos);
    pos = end + 1;
    skipBlanks(line);
    // A line of one word has no blank; min turns npos into the line's length, which remove_prefix
    // below needs.
    const size_t wordEnd = std::min(line.find_first_of(" \t"), line.size());
    const std::string word = mci::Lower(line.substr(0, wordEnd));
    if (word != "file" && word != "audiofile" && word != "datafile") continue;
    line.remove_prefix(wordEnd);
    skipBlanks(line);
    std::string name;
    if (!line.empty() && line.front() == '"') {
      const size_t close = line.find('"', 1);
      name = std::string(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
    } else {
      name = std::string(line.substr(0, line.find_first_of(" \t")));
    }
    // For /cd/a.cue, a line FILE "b.bin" BINARY gives /cd/b.bin.
    if (!name.empty()) names.push_back(name.front() == '/' ? name : folder + name);
  }
  return names;
}

}  // namespace

bool CdImageReadable(const std::string& image) {
  if (!IsReadable(image, Openable::RegularFileOrBlockDevice)) return false;
  const size_t dot = image.rfind('.');
  // A dot followed by a slash belongs to a folder name, so there is no extension.
  if (dot == std::string::npos || image.find('/', dot) != std::string::npos) return true;
  const std::string ext = mci::Lower(image.substr(dot + 1));
  std::string sheet;
  if (ext == "cue" || ext == "toc") {
    sheet = image;
  } else if (ext == "bin") {
    // A .bin is opened through the cue sheet beside it, when there is one.
    sheet = image.substr(0, dot) + ".cue";
    struct stat st {};
    // lstat sees the link itself, so a dangling .cue link counts as present and is refused below,
    // not skipped.
    if (lstat(sheet.c_str(), &st) != 0) return true;
    if (!IsReadable(sheet)) return false;
  } else {
    return true;
  }
  for (const std::string& file : DataFiles(sheet))
    if (!IsReadable(file)) return false;
  return true;
}

}  // namespace nv
