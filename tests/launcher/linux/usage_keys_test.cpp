// The usage text's list of settings keys against the schema.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "launcher/linux/usage_text.h"
#include "tests/support/settings_docs.h"

namespace {

// Collects the lines between the heading and the first empty line, so keys printed after a gap in
// the list would not be compared.
TEST(CommandLineUsage, ListsEverySettingsKeyWithItsRange) {
  std::istringstream in(nv::launcher::UsageText());
  std::vector<std::string> block;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Keys of [Section]:") {
      inside = true;
    } else if (inside) {
      if (line.empty()) break;
      block.push_back(line);
    }
  }
  // A missing or reworded heading leaves the block empty and stops the test here.
  ASSERT_FALSE(block.empty());
  nvtest::ExpectKeyList("Nivorelle.scr --help", nvtest::IndentedEntries(block), 0, false);
}

}  // namespace
