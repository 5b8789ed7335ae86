#pragma once
// Checks a text that documents the settings keys (the man page, a usage
// text) against the schema: each key named, with its range and, where the
// text says it, its value when absent.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/settings_schema.h"

namespace nvtest {

// A whole number in text, not part of a longer one.
inline bool HasNumber(const std::string& text, int n) {
  return std::regex_search(text, std::regex("(^|[^0-9-])" + std::to_string(n) + "([^0-9]|$)"));
}

// What the text says of key: its range always; withAbsent: its value when
// absent too.
inline void ExpectDocumented(const std::string& where, const std::string& paragraph,
                             const nv::settings::Key& key, bool withAbsent) {
  using nv::settings::Kind;
  using nv::settings::kNoLimit;
  SCOPED_TRACE(where + ", " + key.utf8 + ": " + paragraph);
  if (key.kind == Kind::Number && key.high != kNoLimit) {
    if (key.high - key.low > 2) {
      const std::string range = std::to_string(key.low) + " to " + std::to_string(key.high);
      EXPECT_NE(paragraph.find(range), std::string::npos) << "no " << range;
    } else {
      for (int v = key.low; v <= key.high; ++v) EXPECT_TRUE(HasNumber(paragraph, v)) << v;
    }
  }
  if (!withAbsent || key.readers == 0) return;
  if (key.kind == Kind::Text) {
    if (*key.absentText) {
      EXPECT_NE(paragraph.find(key.absentText), std::string::npos);
    }
    return;
  }
  if (key.absent >= key.low && key.absent <= key.high) {
    const std::string a = std::to_string(key.absent);
    EXPECT_TRUE(paragraph.find(a + " when absent") != std::string::npos ||
                paragraph.find(a + " (when absent)") != std::string::npos)
        << "no \"" << a << " when absent\"";
  } else {
    EXPECT_TRUE(std::regex_search(paragraph, std::regex("[Ww]hen absent"))) << "no \"when absent\"";
  }
}

// The keys a text names and what it says of each: entry lines hold the
// names (several as "A, B"), the lines after them indented deeper than the
// entry go with it. lines: the block of the text that lists the keys.
struct KeyEntry {
  std::vector<std::string> names;
  std::string text;
};

inline std::vector<KeyEntry> IndentedEntries(const std::vector<std::string>& lines) {
  std::vector<KeyEntry> entries;
  size_t indent = 0;
  for (const std::string& line : lines) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    if (!entries.empty() && at > indent) {
      entries.back().text += " " + line.substr(at);
      continue;
    }
    indent = at;
    KeyEntry e;
    size_t end = line.find(' ', at);
    std::string rest = line.substr(at);
    // "Width, Height   the ...": names joined by ", ".
    while (true) {
      end = rest.find(' ');
      std::string word = rest.substr(0, end);
      const bool more = !word.empty() && word.back() == ',';
      if (more) word.pop_back();
      e.names.push_back(word);
      rest = end == std::string::npos ? "" : rest.substr(end + 1);
      if (!more) break;
    }
    e.text = rest;
    entries.push_back(e);
  }
  return entries;
}

// Every name an entry lists is a key of the schema, and every key readers
// take (all keys for 0) has an entry that documents its range.
inline void ExpectKeyList(const std::string& where, const std::vector<KeyEntry>& entries,
                          unsigned readers, bool withAbsent) {
  for (const KeyEntry& e : entries)
    for (const std::string& name : e.names) {
      bool known = false;
      for (const nv::settings::Key* k : nv::settings::AllKeys()) known |= name == k->utf8;
      EXPECT_TRUE(known) << where << " names " << name << ", which is no key";
    }
  for (const nv::settings::Key* k : nv::settings::AllKeys()) {
    if (readers && !(k->readers & readers)) continue;
    const KeyEntry* found = nullptr;
    for (const KeyEntry& e : entries)
      for (const std::string& name : e.names)
        if (name == k->utf8) found = &e;
    if (!found) {
      ADD_FAILURE() << where << " does not name " << k->utf8;
      continue;
    }
    ExpectDocumented(where, found->text, *k, withAbsent);
  }
}

}  // namespace nvtest
