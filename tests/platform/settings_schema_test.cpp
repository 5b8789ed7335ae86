// The settings schema: its names are the file's bytes, and the man page
// says of every key what the schema does.
#include "platform/settings_schema.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "tests/support/nvtest.h"
#include "tests/support/settings_docs.h"

namespace {

using nv::settings::AllKeys;
using nv::settings::Key;

TEST(SettingsSchema, EachNameIsItsUtf8NameInCp932AndNamesNoOtherKey) {
  for (const Key* k : AllKeys()) {
    SCOPED_TRACE(k->utf8);
    EXPECT_EQ(nv::Utf8ToCp932(k->utf8), std::string(k->name));
    EXPECT_EQ(nv::Cp932ToUtf8(k->name), k->utf8);
    for (const Key* other : AllKeys()) {
      if (other != k) {
        EXPECT_FALSE(nv::profile::NamesEqual(k->name, other->name)) << other->utf8;
      }
    }
    if (k->kind == nv::settings::Kind::Number) {
      EXPECT_LE(k->low, k->high);
    }
    EXPECT_NE(std::string(k->meaning), "");
  }
}

// The entries of the man page's SETTINGS section: ".TP", the names, then
// the text up to the next entry.
std::vector<nvtest::KeyEntry> ManPageEntries(const std::string& page) {
  std::vector<nvtest::KeyEntry> entries;
  std::istringstream in(page);
  std::string line;
  bool inside = false, named = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) {
      if (inside) break;
      inside = line == ".SH SETTINGS";
      continue;
    }
    if (!inside) continue;
    if (line == ".TP") {
      entries.push_back({});
      named = false;
      continue;
    }
    if (entries.empty()) continue;
    std::string text = line;
    if (text.rfind('.', 0) == 0) text = text.substr(std::min(text.find(' '), text.size()));
    if (!named) {
      // .B Num, .BR Width ", " Height: the words outside the quotes.
      std::istringstream words(text);
      for (std::string w; words >> w;)
        if (w.front() != '"') entries.back().names.push_back(w);
      named = true;
      continue;
    }
    entries.back().text += text + " ";
  }
  return entries;
}

TEST(SettingsSchema, TheManPageNamesEveryKeyWithItsRangeAndValueWhenAbsent) {
  const std::string page = nvtest::ReadFile(nvtest::SourceDir() + "/packaging/nivorelle.6");
  ASSERT_FALSE(page.empty());
  const auto entries = ManPageEntries(page);
  ASSERT_FALSE(entries.empty());
  nvtest::ExpectKeyList("nivorelle(6)", entries, 0, true);
}

}  // namespace
