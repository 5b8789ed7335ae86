// The main of every test program: GoogleTest's, but only inside the test's
// world. Listing the tests touches nothing and needs none.
#include <gtest/gtest.h>

#include "tests/support/test_world.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) nvtest::WorldDir();
  return RUN_ALL_TESTS();
}
