#pragma once
// The test's private world, made by tests/support/envwrap.sh (ctest starts
// every test in one): a throw-away folder holding the test's HOME and
// XDG_CONFIG_HOME, so the hand-over folder and the settings file are the
// test's own. Header only, so every test program can use it.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nvtest {

// The world's folder as the test's own file calls name it: the Unix path,
// and under Wine the same folder on drive Z (Wine's view of /).
inline std::string NativePath(const std::string& unixPath) {
#ifdef _WIN32
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
#else
  return unixPath;
#endif
}

// What is wrong with the environment for a test, or empty inside a world.
inline std::string WorldProblem() {
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  const std::string world = env("TEST_TMPDIR");
  if (world.empty()) return "TEST_TMPDIR is not set";
  if (env("NV_WORLD") != world) return "NV_WORLD is not TEST_TMPDIR";
  struct stat st {};
  if (stat(NativePath(world).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return world + " is no folder";
  const auto inside = [&](const std::string& path) { return path.rfind(world + "/", 0) == 0; };
#ifdef _WIN32
  // Under Wine: HOME arrives as WINEHOMEDIR, and drive C is the prefix's.
  const auto insideNative = [&](const std::string& path) {
    return path.rfind(NativePath(world) + "\\", 0) == 0;
  };
  std::string home = env("WINEHOMEDIR");
  if (home.rfind("\\??\\", 0) == 0) home.erase(0, 4);
  if (!insideNative(home)) return "HOME (WINEHOMEDIR) is not inside " + world;
  if (!inside(env("WINEPREFIX"))) return "WINEPREFIX is not inside " + world;
#else
  if (!inside(env("HOME"))) return "HOME is not inside " + world;
#endif
  const std::string config = env("XDG_CONFIG_HOME");
  if (!config.empty() && !inside(config)) return "XDG_CONFIG_HOME is not inside " + world;
  return "";
}

// The world's folder. Outside a world the program ends here, before it can
// touch anybody's real files.
inline const std::string& WorldDir() {
  static const std::string dir = [] {
    if (const std::string problem = WorldProblem(); !problem.empty()) {
      std::fprintf(stderr,
                   "This test runs only in its own world (tests/support/envwrap.sh, as ctest "
                   "starts it): %s. Nothing was touched.\n",
                   problem.c_str());
      std::exit(2);
    }
    return NativePath(std::getenv("TEST_TMPDIR"));
  }();
  return dir;
}

}  // namespace nvtest
