// The watcher's command line and the lock that keeps one watcher a
// session, without any session.
#include "launcher/idle/idle_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nv::launcher::Backend;

TEST(IdleSeconds, LeadingZerosReadTheSameAndTheRangeHolds) {
  const struct {
    const char* text;
    int64_t value;  // 0: refused
  } cases[] = {{"600", 600}, {"0600", 600},    {"00000000000000000000600", 600},
               {"1", 1},     {"86400", 86400}, {"0", 0},
               {"000", 0},   {"86401", 0},     {"99999999999999999999999", 0},
               {"", 0},      {"+5", 0},        {"5s", 0},
               {" 5", 0},    {"-5", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = nv::idle::ParseIdleSeconds(c.text);
    EXPECT_EQ(got.value_or(0), c.value);
  }
}

TEST(IdleLock, OneNameASessionAndAFileNameWhateverTheSession) {
  const auto name = [](Backend b, const char* wl, const char* run, const char* x) {
    return nv::idle::IdleLockName(b, wl, run, x);
  };
  // Wayland: by the socket's path, relative or absolute alike.
  EXPECT_EQ(name(Backend::Wayland, "wayland-1", "/run/user/1000", ":0"),
            name(Backend::Wayland, "/run/user/1000/wayland-1", "/elsewhere", nullptr));
  EXPECT_NE(name(Backend::Wayland, "wayland-1", "/run/user/1000", nullptr),
            name(Backend::Wayland, "wayland-2", "/run/user/1000", nullptr));
  // X11: by the display, its screen part dropped.
  EXPECT_EQ(name(Backend::X11, nullptr, nullptr, ":0"),
            name(Backend::X11, nullptr, nullptr, ":0.1"));
  EXPECT_NE(name(Backend::X11, nullptr, nullptr, ":0"), name(Backend::X11, nullptr, nullptr, ":1"));
  EXPECT_NE(name(Backend::X11, nullptr, nullptr, ":1"), name(Backend::X11, nullptr, nullptr, ":10"));
  EXPECT_NE(name(Backend::X11, nullptr, nullptr, "host:0"),
            name(Backend::X11, nullptr, nullptr, ":0"));
  // Neither known: the one lock of before.
  EXPECT_EQ(name(Backend::X11, nullptr, nullptr, nullptr), nv::idle::kIdleLockName);
  EXPECT_EQ(name(Backend::X11, nullptr, nullptr, ""), nv::idle::kIdleLockName);
  // Always one plain file name, however odd or long the session's.
  const std::string odd = "/run/../x y/" + std::string(600, 'w');
  for (const std::string& n : {name(Backend::Wayland, odd.c_str(), "/run", nullptr),
                               name(Backend::X11, nullptr, nullptr, "../../etc/passwd:0"),
                               name(Backend::Wayland, "wayland-1", "/run/user/1000", nullptr)}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(n.find('/'), std::string::npos);
    EXPECT_LE(n.size(), 255u);
    EXPECT_EQ(n.rfind(".lock"), n.size() - 5);
    EXPECT_NE(n, "..");
  }
  // Two long keys that differ only at their end stay apart.
  const std::string a = "/run/" + std::string(300, 'a') + "1",
                    b = "/run/" + std::string(300, 'a') + "2";
  EXPECT_NE(name(Backend::Wayland, a.c_str(), "/run", nullptr),
            name(Backend::Wayland, b.c_str(), "/run", nullptr));
}

}  // namespace
