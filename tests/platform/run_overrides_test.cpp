// The run overrides as both programs read them, and as the launcher hands
// them on to the renderer.
#include "platform/run_overrides.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// One set of overrides collects the whole line, so a repeated option replaces the earlier value:
// --count=300 and then --count 400 leaves 400. Faults are gathered in the order they are met, and
// reading goes on after one.
nv::RunOverrides ReadAll(const Args& args, std::vector<nv::OverrideFault>* faults = nullptr) {
  nv::RunOverrides o;
  for (size_t i = 0; i < args.size(); ++i) {
    const auto word = nv::SplitOption(args[i]);
    if (!word) continue;
    const nv::OverrideRead read = nv::ReadOverride(args, i, *word, o);
    if (faults && read.fault != nv::OverrideFault::Ok) faults->push_back(read.fault);
  }
  return o;
}

// Compares field by field: an override added to RunOverrides must be added here too, or the round
// trip would not notice its loss.
bool Same(const nv::RunOverrides& a, const nv::RunOverrides& b) {
  return a.count == b.count && a.maxFps == b.maxFps && a.primaryOnly == b.primaryOnly &&
         a.keepAspect == b.keepAspect;
}

TEST(RunOverrides, WhatTheLauncherHandsOnTheRendererReadsTheSame) {
  const Args lines[] = {{},
                        {"--count", "100"},
                        {"-count=5000", "-max-fps=0"},
                        {"--max-fps", "1000", "--keep-aspect", "--primary-only"},
                        {"--count=300", "--count", "400", "x", "--primary-only=1"},
                        {"--root", "-fps", "--keep-aspect"}};
  for (const Args& line : lines) {
    const nv::RunOverrides read = ReadAll(line);
    // Handing on may change the spelling but not the meaning, so the values are compared first.
    // The second check wants the written form to be stable: reading and writing it again gives the
    // same words.
    const Args handed = nv::OverrideArgs(read);
    EXPECT_TRUE(Same(ReadAll(handed), read)) << testing::PrintToString(line);
    EXPECT_EQ(nv::OverrideArgs(ReadAll(handed)), handed);
  }
  EXPECT_EQ(nv::OverrideArgs(ReadAll({"--count=300", "--count", "400"})), (Args{"--count", "400"}));
}

TEST(RunOverrides, ValuesOutsideTheRangesOrMissingAreFaultsAndLeaveTheOverrideUnset) {
  struct Case {
    // 99 and 5001 lie one step outside 100 to 5000, -1 and 1001 one step outside 0 to 1000. An
    // empty value after the equals sign is refused, while an option that ends the line has its
    // value missing.
    Args line;
    nv::OverrideFault fault;
  } cases[] = {{{"--count", "99"}, nv::OverrideFault::ValueRefused},
               {{"--count=5001"}, nv::OverrideFault::ValueRefused},
               {{"--count", " 200"}, nv::OverrideFault::ValueRefused},
               {{"--max-fps", "-1"}, nv::OverrideFault::ValueRefused},
               {{"--max-fps=1001"}, nv::OverrideFault::ValueRefused},
               {{"--max-fps="}, nv::OverrideFault::ValueRefused},
               {{"--count"}, nv::OverrideFault::ValueMissing},
               {{"-max-fps"}, nv::OverrideFault::ValueMissing}};
  for (const Case& c : cases) {
    std::vector<nv::OverrideFault> faults;
    const nv::RunOverrides o = ReadAll(c.line, &faults);
    // Exactly one fault is wanted, so a refused value must not be reported a second time as a word
    // of its own.
    EXPECT_EQ(faults, std::vector<nv::OverrideFault>{c.fault}) << testing::PrintToString(c.line);
    EXPECT_FALSE(o.count || o.maxFps) << testing::PrintToString(c.line);
  }
}

}  // namespace
