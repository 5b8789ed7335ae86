#pragma once
// How the renderer fits its hosts: the hand-edited display keys of the
// settings file and the command line. Pure parsing, no X and no GL.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_overrides.h"
#include "platform/settings_schema.h"

namespace nv::renderer {

struct DisplayOptions {
  // AllMonitors: the scene on every monitor
  bool allMonitors = settings::kAllMonitors.absent != 0;
  // KeepAspect: the viewport's own shape, not 4:3
  bool keepAspect = settings::kKeepAspect.absent != 0;
  int maxFps = settings::kMaxFps.absent;  // MaxFps: -1 the refresh rate, 0 unpaced, N at most N
};

// The keys AllMonitors, KeepAspect and MaxFps of [Section], read as the
// profile reads numbers; a negative MaxFps counts as absent.
DisplayOptions ReadDisplayOptions(std::string_view settingsContents);

using nv::RunOverrides;

// The renderer's command line (after its name): --window-id ID, the
// overrides above (one or two dashes, "--count N" or "--count=N"), --help.
// Anything else is left to GLUT. error: one line for a missing or unusable
// value (a number out of its range included), empty when the line is good.
struct RendererLine {
  bool help = false;
  std::optional<std::string> windowArg;  // as given; ParseWindowId reads it
  RunOverrides overrides;
  std::string error;
};
RendererLine ParseRendererLine(const std::vector<std::string>& args);

// Puts the overrides over what the file gave: billCount as the file's Num
// (the value taken as BillCountFromSetting takes Num), options as its keys.
void ApplyOverrides(const RunOverrides& overrides, int& billCount, DisplayOptions& options);

// Frames a second at most of a hosted run without MaxFps: what screen-saver
// hosts expect of a GL saver.
inline constexpr int kHostedMaxFps = 30;

// The options of a hosted run: MaxFps as given (the file, the command
// line), else kHostedMaxFps.
DisplayOptions HostedOptions(DisplayOptions options);

// A window id as hosts pass it: decimal, or hexadecimal after 0x / 0X.
// Nothing else may follow; 0 and ids beyond 32 bits are no window.
std::optional<unsigned long> ParseWindowId(std::string_view text);

}  // namespace nv::renderer
