/*
 * Checks that BackendFromWord turns a null, empty or known word into its backend and refuses the
 * rest, and that BackendWord gives a word which reads back as the same backend.
 */
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using nv::Backend;

TEST(WindowSystem, TheVariableTakesWaylandX11OrAutoAndNothingElse) {
  const struct {
    const char* word;
    // nullopt means refused, which is not Auto: case and a trailing blank count.
    std::optional<Backend> backend;
  } cases[] = {{nullptr, Backend::Auto},     {"", Backend::Auto},      {"auto", Backend::Auto},
               {"wayland", Backend::Wayland}, {"x11", Backend::X11},    {"X11", std::nullopt},
               {"wayland ", std::nullopt},    {"xcb", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(nv::BackendFromWord(c.word), c.backend) << (c.word ? c.word : "null");
  for (Backend b : {Backend::Auto, Backend::Wayland, Backend::X11})
    EXPECT_EQ(nv::BackendFromWord(nv::BackendWord(b)), b);
}

}  // namespace
