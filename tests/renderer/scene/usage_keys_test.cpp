// The renderer's usage text names the settings keys it reads, as the schema
// has them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/scene/usage.h"
#include "tests/support/settings_docs.h"

namespace {

TEST(RendererUsage, ListsTheKeysTheRendererReadsWithTheirRanges) {
  testing::internal::CaptureStdout();
  nv::renderer::PrintUsage(true);
  std::fflush(stdout);
  std::istringstream in(testing::internal::GetCapturedStdout());
  std::vector<std::string> block;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // The heading only opens the block and is not collected itself; lines before it are skipped.
    if (line.find("in [Section]:") != std::string::npos) {
      inside = true;
    } else if (inside) {
      // Entries are indented by at least four spaces, so the first line with less, a blank one
      // included, ends the block.
      if (line.rfind("    ", 0) != 0) break;
      block.push_back(line);
    }
  }
  // Empty when the heading never came or no indented line followed it directly.
  ASSERT_FALSE(block.empty());
  nvtest::ExpectKeyList("Nivorelle.dll --help", nvtest::IndentedEntries(block),
                        nv::settings::kRenderer, false);
}

}  // namespace
