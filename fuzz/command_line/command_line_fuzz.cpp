// libFuzzer target: command lines as hosts write them, through the
// launcher's start options and the renderer's line. Beyond not crashing: a
// line the mode table picks keeps its mode; a bad line says why in one line;
// a hosted run names a window when it takes an id, and hands the renderer
// overrides it takes as they are, in their ranges, with no error; the
// renderer's own reading of any line keeps its numbers in their ranges.
//
// Input: one byte of flags (bit 0: $XSCREENSAVER_WINDOW set, bit 1: inside
// xsecurelock), then the arguments, each ended by a NUL; with bit 0 the
// last of them is the variable's value.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "launcher/core/command_line.h"
#include "launcher/linux/start_options.h"
#include "renderer/scene/display_options.h"

namespace {

bool OneLine(const std::string& s) {
  return !s.empty() && s.find_first_of("\r\n") == std::string::npos;
}

void Ranges(const nv::renderer::RunOverrides& o) {
  if (o.count) CHECK(*o.count >= 100 && *o.count <= 5000);
  if (o.maxFps) CHECK(*o.maxFps >= 0 && *o.maxFps <= 1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::vector<std::string> args;
  fuzzsupport::SplitWords(data + 1, size - 1, args);
  std::string window;
  const bool hasWindow = (flags & 1) && !args.empty();
  if (hasWindow) {
    window = args.back();
    args.pop_back();
  }
  const char* xscreensaverWindow = hasWindow ? window.c_str() : nullptr;
  const char* inside = (flags & 2) ? "1" : nullptr;

  using namespace nv::launcher;
  const StartOptions line = ParseStartOptions(args, xscreensaverWindow, inside);
  const std::string command = CommandText(args);
  const Mode mode = ModeFor(command);
  if (mode != Mode::End && !line.hostedByEnvironment) {
    CHECK(line.start == Start::ModeTable);
    CHECK(line.mode == mode);
  }
  if (line.hostedByEnvironment) {
    CHECK(command.empty() && inside && line.start == Start::Hosted && line.window != 0);
  }
  switch (line.start) {
    case Start::Bad: CHECK(OneLine(line.error)); break;
    case Start::Hosted: {
      CHECK(line.error.empty());
      if (line.target == Target::WindowId) CHECK(line.window != 0);
      const auto handed = nv::renderer::ParseRendererLine(line.rendererArgs);
      CHECK(handed.error.empty() && !handed.help && !handed.windowArg);
      Ranges(handed.overrides);
      // Handed on in the renderer's spelling, so the same again.
      CHECK(nv::renderer::ParseRendererLine(line.rendererArgs).overrides.count ==
            handed.overrides.count);
      break;
    }
    case Start::Help: break;  // whatever else the line held
    case Start::ModeTable: CHECK(line.error.empty()); break;
  }

  const auto renderer = nv::renderer::ParseRendererLine(args);
  if (renderer.error.empty()) {
    Ranges(renderer.overrides);
  } else {
    CHECK(OneLine(renderer.error));
  }
  // The mode letter is at most one code point.
  CHECK(ModeLetter(command).size() <= 4);
  return 0;
}
