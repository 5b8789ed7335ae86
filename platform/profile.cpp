#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/codepage.h"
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

// One physical line: [begin, end) without its terminator, next = start of the following line.
struct Line {
  size_t begin, end, next;
};

std::vector<Line> SplitLines(std::string_view s) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t nl = s.find('\n', pos);
    size_t next = nl == std::string_view::npos ? s.size() : nl + 1;
    size_t end = nl == std::string_view::npos ? s.size() : nl;
    if (end > pos && s[end - 1] == '\r') --end;
    lines.push_back({pos, end, next});
    pos = next;
  }
  return lines;
}

// The name of a "[name]" line, or nullopt when the line is no section header.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// Key and value of a "key=value" line, or nullopt when it has no '='.
std::optional<std::pair<std::string_view, std::string_view>> Entry(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
}

struct Located {
  std::optional<size_t> sectionLine;  // index of the header line
  std::optional<size_t> keyLine;      // index of the entry line
  size_t lastEntryLine = 0;           // last non-blank line of the section
};

Located Locate(std::string_view contents, const std::vector<Line>& lines, std::string_view section,
               std::string_view key) {
  Located loc;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view text = contents.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (auto name = SectionName(text)) {
      if (inside) break;  // the first matching section ends here
      if (NamesEqual(*name, section)) {
        inside = true;
        loc.sectionLine = i;
        loc.lastEntryLine = i;
      }
      continue;
    }
    if (!inside) continue;
    if (!Trim(text).empty()) loc.lastEntryLine = i;
    if (auto entry = Entry(text); entry && !loc.keyLine && NamesEqual(entry->first, key)) {
      loc.keyLine = i;
    }
  }
  return loc;
}

std::string_view LineEnding(std::string_view contents) {
  size_t nl = contents.find('\n');
  if (nl == std::string_view::npos) return "\r\n";
  return (nl > 0 && contents[nl - 1] == '\r') ? "\r\n" : "\n";
}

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
  auto lines = SplitLines(contents);
  Located loc = Locate(contents, lines, section, key);
  if (!loc.keyLine) return std::nullopt;
  const Line& l = lines[*loc.keyLine];
  return std::string(Entry(contents.substr(l.begin, l.end - l.begin))->second);
}

std::string SetValue(std::string_view contents, std::string_view section, std::string_view key,
                     std::string_view value) {
  const std::string_view eol = LineEnding(contents);
  std::string entry = std::string(key) + "=" + std::string(value);
  auto lines = SplitLines(contents);
  Located loc = Locate(contents, lines, section, key);
  std::string out;
  out.reserve(contents.size() + entry.size() + section.size() + 8);

  if (loc.keyLine) {
    const Line& l = lines[*loc.keyLine];
    out.append(contents.substr(0, l.begin));
    out.append(entry);
    out.append(contents.substr(l.end));
    return out;
  }
  if (loc.sectionLine) {
    const Line& l = lines[loc.lastEntryLine];
    out.append(contents.substr(0, l.end));
    if (l.next == l.end) {  // the section's last line had no terminator
      out.append(eol);
      out.append(entry);
    } else {
      out.append(contents.substr(l.end, l.next - l.end));
      out.append(entry);
      out.append(eol);
    }
    out.append(contents.substr(l.next));
    return out;
  }
  out.append(contents);
  if (!out.empty() && out.back() != '\n') out.append(eol);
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

std::optional<std::string> ReadFile(const std::string& path) {
  // Not a regular file (a FIFO, a device) reads as unreadable, at once.
  FILE* f = FopenForReading(path);
  if (!f) return std::nullopt;
  std::string data;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return std::nullopt;
  return data;
}

int GetInt(std::string_view section, std::string_view key, int def, const std::string& path) {
  auto contents = ReadFile(path);
  if (!contents) return def;
  auto value = FindValue(*contents, section, key);
  return value ? ParseInt(*value) : def;
}

std::string GetString(std::string_view section, std::string_view key, std::string_view def,
                      const std::string& path, size_t maxBytes) {
  std::string result(def);
  if (auto contents = ReadFile(path)) {
    if (auto value = FindValue(*contents, section, key)) result = std::move(*value);
  }
  if (result.size() > maxBytes) result.resize(maxBytes);
  return result;
}

bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                 const std::string& path) {
  // A line break would smuggle extra lines into the file.
  for (std::string_view text : {section, key, value}) {
    if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  }
  std::string contents;
  if (auto old = ReadFile(path)) {
    contents = std::move(*old);
  } else if (errno != ENOENT) {
    return false;  // there but unreadable: never replace what we could not read
  }
  return ReplaceFile(path, SetValue(contents, section, key, value));
}

}  // namespace nv::profile
