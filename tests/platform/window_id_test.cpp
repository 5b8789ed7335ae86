// Window ids as the hosts pass them, read alike by the launcher and the
// renderer.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/window_id.h"

namespace {

TEST(WindowId, DecimalOrHexTheWholeText) {
  struct {
    const char* text;
    uint32_t id;  // 0: refused
  } cases[] = {
      // The forms hosts use: --window-id 0x%X, $XSCREENSAVER_WINDOW=0x%lX,
      // and decimal.
      {"4194305", 4194305},
      {"46137347", 46137347},
      {"0x400001", 0x400001},
      {"0x2c00003", 0x2c00003},
      {"0X1C00007", 0x1c00007},
      {"0X1A00007", 0x1a00007},
      {"0x10", 0x10},
      {"0xffffffff", 0xffffffff},
      {"4294967295", 0xffffffff},
      {"0012", 12},  // leading zeros: still decimal
      {"0x00a", 0xa},
      // No window.
      {"0", 0},
      {"0x0", 0},
      {"0x", 0},
      {"0X", 0},
      {"", 0},
      {"window", 0},
      {"zz", 0},
      // No sign.
      {"-12", 0},
      {"-5", 0},
      {"+12", 0},
      {"0x-5", 0},
      {"0x+5", 0},
      // Nothing else may follow, or come before.
      {"12ab", 0},
      {"0x12g", 0},
      {"0x0x5", 0},
      {"12.0", 0},
      {"x12", 0},
      // No blanks round it: a host passes the id as it printed it.
      {" 12", 0},
      {"12 ", 0},
      {"\t0x5", 0},
      {"0x5\n", 0},
      {"0x 5", 0},
      // Past 32 bits.
      {"0x100000000", 0},
      {"4294967296", 0},
      {"99999999999999999999", 0},
      {"0x1ffffffffffffffff", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << '"');
    const auto id = nv::ParseWindowId(c.text);
    if (c.id == 0) {
      EXPECT_FALSE(id.has_value());
    } else {
      ASSERT_TRUE(id.has_value());
      EXPECT_EQ(*id, c.id);
    }
  }
}

}  // namespace
