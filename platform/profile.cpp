#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/safe_open.h"

namespace nv::profile {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What many editors put before the first line of a UTF-8 file.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Where the first line starts: after a leading UTF-8 mark, if any.
size_t FirstLine(std::string_view contents) {
  return contents.substr(0, kUtf8Mark.size()) == kUtf8Mark ? kUtf8Mark.size() : 0;
}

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
  // The first CR or LF, by memchr a stretch at a time (a file of a megabyte
  // is scanned a few times per setting; a stretch keeps a file of lone CRs
  // from being searched to its end for an LF on every line).
  constexpr size_t kStretch = 256;
  size_t i = pos;
  while (i < s.size()) {
    const char* const p = s.data() + i;
    const size_t n = std::min(kStretch, s.size() - i);
    const void* lf = std::memchr(p, '\n', n);
    const size_t beforeLf = lf ? size_t(static_cast<const char*>(lf) - p) : n;
    if (const void* cr = std::memchr(p, '\r', beforeLf)) {
      i += size_t(static_cast<const char*>(cr) - p);
      break;
    }
    i += beforeLf;
    if (lf) break;
  }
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
  for (size_t pos = FirstLine(contents); pos < contents.size();) {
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
  const bool noLines = out.size() == FirstLine(out);  // nothing, or the mark alone
  if (!noLines && out.back() == '\r') {
    out.append("\n");
  } else if (!noLines && out.back() != '\n') {
    out.append(eol);
  }
  out.append("[").append(section).append("]").append(eol);
  out.append(entry).append(eol);
  return out;
}

std::string SetValues(std::string_view contents, std::string_view section,
                      std::span<const KeyValue> entries) {
  std::string out(contents);
  for (const KeyValue& e : entries) out = SetValue(out, section, e.key, e.value);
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
  struct stat st {};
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

enum class Note { TooLarge, WouldBeTooLarge, NotShiftJis };

// Each note is given once per path and process.
class Notes {
 public:
  bool Given(Note note, const std::string& path) {
    std::lock_guard lock(m_);
    return given_.count({note, path}) != 0;
  }
  // True the first time only.
  bool Give(Note note, const std::string& path) {
    std::lock_guard lock(m_);
    return given_.emplace(note, path).second;
  }

 private:
  std::mutex m_;
  std::set<std::pair<Note, std::string>> given_;
};

Notes& TheNotes() {
  static Notes notes;
  return notes;
}

// A UTF-8 mark, or bytes that are no CP932 text at all (no CP932 character
// decodes to U+FFFD, so one in the result stands for such bytes). Only the
// stretch from the first byte beyond ASCII to the last one's partner can
// hold such bytes.
bool PlainlyNotShiftJis(std::string_view contents) {
  if (FirstLine(contents) != 0) return true;
  auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  const auto first = std::find_if(contents.begin(), contents.end(), high);
  if (first == contents.end()) return false;
  const auto last = std::find_if(contents.rbegin(), contents.rend(), high);
  const size_t from = size_t(first - contents.begin());
  const size_t to = size_t(contents.rend() - last) + 1;  // past the last one's partner
  return Cp932ToUtf8(contents.substr(from, to - from)).find("\xEF\xBF\xBD") != std::string::npos;
}

// The file's contents for one operation. A file too large to be a settings
// file is said so and treated as unreadable; one that is plainly not
// Shift_JIS is said so and read all the same.
FileRead ReadForUse(FileRead r, const std::string& path) {
  Notes& notes = TheNotes();
  if (r.status == ReadStatus::TooLarge && notes.Give(Note::TooLarge, path)) {
    std::fprintf(stderr, "%s: larger than %zu bytes: not read, not written\n", path.c_str(),
                 kMaxFileBytes);
  }
  if (r.status == ReadStatus::Ok && !notes.Given(Note::NotShiftJis, path) &&
      PlainlyNotShiftJis(r.data) && notes.Give(Note::NotShiftJis, path)) {
    std::fprintf(stderr,
                 "%s: not in Shift_JIS (CP932): settings with Japanese names may not be found\n",
                 path.c_str());
  }
  return r;
}

FileRead ReadForUse(const std::string& path) { return ReadForUse(ReadProfileFile(path), path); }

// The texts a write stores: each ends at a NUL, as a C string would, and
// none may hold a line break, which would smuggle extra lines into the file.
bool TakeTexts(std::string_view& section, std::vector<KeyValue>& entries) {
  section = UpToNul(section);
  if (section.find_first_of("\r\n") != std::string_view::npos) return false;
  for (KeyValue& e : entries) {
    e.key = UpToNul(e.key);
    e.value = UpToNul(e.value);
    for (std::string_view text : {e.key, e.value}) {
      if (text.find_first_of("\r\n") != std::string_view::npos) return false;
    }
  }
  return true;
}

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
  const KeyValue entry{key, value};
  return WriteStrings(section, std::span(&entry, 1), path);
}

bool WriteStrings(std::string_view section, std::span<const KeyValue> entries,
                  const std::string& path) {
  std::vector<KeyValue> texts(entries.begin(), entries.end());
  if (!TakeTexts(section, texts)) return false;
  FileRead file = ReadForUse(path);
  // There but unreadable: never replace what we could not read.
  if (file.status != ReadStatus::Ok && file.status != ReadStatus::Missing) return false;
  const std::string next = SetValues(file.data, section, texts);
  // Past the cap neither program would read the file again.
  if (next.size() > kMaxFileBytes) {
    if (TheNotes().Give(Note::WouldBeTooLarge, path)) {
      std::fprintf(stderr, "%s: would grow past %zu bytes: not written\n", path.c_str(),
                   kMaxFileBytes);
    }
    return false;
  }
  return ReplaceFile(path, next);
}

}  // namespace nv::profile
