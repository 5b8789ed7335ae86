#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/safe_open.h"

namespace nv::profile {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// One physical line: [begin, end) without its terminator, next = start of
// the following line. CRLF, LF and a lone CR each end a line.
struct Line {
  size_t begin, end, next;
  bool LoneCr(std::string_view s) const { return next == end + 1 && s[end] == '\r'; }
};

// The line starting at pos (pos < s.size()).
Line LineAt(std::string_view s, size_t pos) {
  size_t i = pos;
  while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
  if (i == s.size()) return {pos, i, i};
  if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') return {pos, i, i + 2};
  return {pos, i, i + 1};
}

// The name of a "[name]" line, or nullopt when the line is no section header.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// Key and value of a "key=value" line, or nullopt when it has no '='. The
// value ends at its first NUL, as a C string would.
std::optional<std::pair<std::string_view, std::string_view>> Entry(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(eq + 1);
  value = value.substr(0, value.find('\0'));
  return std::make_pair(Trim(line.substr(0, eq)), Trim(value));
}

struct Located {
  std::optional<Line> sectionLine;  // the header line
  std::optional<Line> keyLine;      // the entry line
  Line lastEntryLine{};             // last non-blank line of the section
};

// One pass over the lines, ending with the first matching section, or at
// its first matching key when the rest of the section is not needed.
Located Locate(std::string_view contents, std::string_view section, std::string_view key,
               bool stopAtKey) {
  Located loc;
  bool inside = false;
  for (size_t pos = 0; pos < contents.size();) {
    const Line line = LineAt(contents, pos);
    pos = line.next;
    std::string_view text = contents.substr(line.begin, line.end - line.begin);
    if (auto name = SectionName(text)) {
      if (inside) break;  // the first matching section ends here
      if (NamesEqual(*name, section)) {
        inside = true;
        loc.sectionLine = line;
        loc.lastEntryLine = line;
      }
      continue;
    }
    if (!inside) continue;
    if (!Trim(text).empty()) loc.lastEntryLine = line;
    if (!loc.keyLine) {
      if (auto entry = Entry(text); entry && NamesEqual(entry->first, key)) {
        loc.keyLine = line;
        if (stopAtKey) break;
      }
    }
  }
  return loc;
}

std::string_view LineEnding(std::string_view contents) {
  size_t nl = contents.find('\n');
  if (nl == std::string_view::npos) return "\r\n";
  return (nl > 0 && contents[nl - 1] == '\r') ? "\r\n" : "\n";
}

std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(a[i]))) {
      if (a[i] != b[i]) return false;
      if (i + 1 < a.size()) {
        ++i;
        if (a[i] != b[i]) return false;
      }
      continue;
    }
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::string> FindValue(std::string_view contents, std::string_view section,
                                     std::string_view key) {
  Located loc = Locate(contents, section, key, true);
  if (!loc.keyLine) return std::nullopt;
  const Line& l = *loc.keyLine;
  return std::string(Entry(contents.substr(l.begin, l.end - l.begin))->second);
}

std::string SetValue(std::string_view contents, std::string_view section, std::string_view key,
                     std::string_view value) {
  const std::string_view eol = LineEnding(contents);
  std::string entry = std::string(key) + "=" + std::string(value);
  Located loc = Locate(contents, section, key, false);
  std::string out;
  out.reserve(contents.size() + entry.size() + section.size() + 8);

  if (loc.keyLine) {
    const Line& l = *loc.keyLine;
    out.append(contents.substr(0, l.begin));
    out.append(entry);
    out.append(contents.substr(l.end));
    return out;
  }
  if (loc.sectionLine) {
    const Line& l = loc.lastEntryLine;
    out.append(contents.substr(0, l.end));
    if (l.next == l.end) {  // the section's last line had no terminator
      out.append(eol);
      out.append(entry);
    } else {
      out.append(contents.substr(l.end, l.next - l.end));
      // A lone CR ends the line for us but not for every reader.
      if (l.LoneCr(contents)) out.append("\n");
      out.append(entry);
      out.append(eol);
    }
    out.append(contents.substr(l.next));
    return out;
  }
  out.append(contents);
  if (!out.empty() && out.back() == '\r') {
    out.append("\n");
  } else if (!out.empty() && out.back() != '\n') {
    out.append(eol);
  }
  out.append("[").append(section).append("]").append(eol);
  out.append(entry).append(eol);
  return out;
}

int ParseInt(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  long long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) n = -n;
  if (n > INT_MAX) n = INT_MAX;
  return static_cast<int>(n);
}

FileRead ReadProfileFile(const std::string& path) {
  std::string name;
  const Folder folder = OpenFolderOf(path, &name);
  if (!folder.IsOpen()) return {errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable, {}};
  return ReadProfileFile(folder, name);
}

FileRead ReadProfileFile(const Folder& folder, const std::string& name) {
  // Not blocking: a FIFO or device in the file's place reads as unreadable, at once.
  FILE* f = FopenForReading(folder, name);
  if (!f) return {errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable, {}};
  FileRead r{ReadStatus::Unreadable, {}};
  struct stat st{};
  if (fstat(fileno(f), &st) != 0) {
    std::fclose(f);
    return r;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    std::fclose(f);
    r.status = ReadStatus::TooLarge;
    return r;
  }
  // One byte more than allowed tells a file that grew meanwhile.
  r.data.resize(static_cast<size_t>(st.st_size) + 1);
  size_t done = 0;
  while (true) {
    if (done == r.data.size()) {
      if (r.data.size() > kMaxFileBytes) break;
      r.data.resize(std::min(r.data.size() * 2, kMaxFileBytes + 1));
    }
    const size_t n = std::fread(r.data.data() + done, 1, r.data.size() - done, f);
    if (n == 0) break;
    done += n;
  }
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return {ReadStatus::Unreadable, {}};
  if (done > kMaxFileBytes) return {ReadStatus::TooLarge, {}};
  r.data.resize(done);
  r.status = ReadStatus::Ok;
  return r;
}

std::optional<std::string> ReadFile(const std::string& path) {
  FileRead r = ReadProfileFile(path);
  if (r.status != ReadStatus::Ok) return std::nullopt;
  return std::move(r.data);
}

std::optional<std::string> ReadFile(const Folder& folder, const std::string& name) {
  FileRead r = ReadProfileFile(folder, name);
  if (r.status != ReadStatus::Ok) return std::nullopt;
  return std::move(r.data);
}

namespace {

// The file's contents for one operation; a file too large to be a settings
// file is reported once per path and then treated as unreadable.
FileRead ReadForUse(FileRead r, const std::string& path) {
  if (r.status == ReadStatus::TooLarge) {
    static std::mutex m;
    static std::set<std::string> told;
    std::lock_guard lock(m);
    if (told.insert(path).second) {
      std::fprintf(stderr, "%s: larger than %zu bytes: not read, not written\n", path.c_str(),
                   kMaxFileBytes);
    }
  }
  return r;
}

FileRead ReadForUse(const std::string& path) { return ReadForUse(ReadProfileFile(path), path); }

int IntIn(const FileRead& file, std::string_view section, std::string_view key, int def) {
  if (file.status != ReadStatus::Ok) return def;
  auto value = FindValue(file.data, section, key);
  return value ? ParseInt(*value) : def;
}

}  // namespace

int GetInt(std::string_view section, std::string_view key, int def, const std::string& path) {
  return IntIn(ReadForUse(path), section, key, def);
}

int GetInt(std::string_view section, std::string_view key, int def, const Folder& folder,
           const std::string& name) {
  return IntIn(ReadForUse(ReadProfileFile(folder, name), folder.PathOf(name)), section, key, def);
}

std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                      const std::string& path, size_t maxBytes) {
  std::string result(UpToNul(def));
  FileRead file = ReadForUse(path);
  if (file.status == ReadStatus::Ok) {
    if (auto value = FindValue(file.data, section, key)) result = std::move(*value);
  }
  if (result.size() > maxBytes) result.resize(maxBytes);
  return result;
}

bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                 const std::string& path) {
  // The names and the value end at a NUL, as C strings would.
  section = UpToNul(section);
  key = UpToNul(key);
  value = UpToNul(value);
  // A line break would smuggle extra lines into the file.
  for (std::string_view text : {section, key, value}) {
    if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  }
  FileRead file = ReadForUse(path);
  // There but unreadable: never replace what we could not read.
  if (file.status != ReadStatus::Ok && file.status != ReadStatus::Missing) return false;
  return ReplaceFile(path, SetValue(file.data, section, key, value));
}

}  // namespace nv::profile
