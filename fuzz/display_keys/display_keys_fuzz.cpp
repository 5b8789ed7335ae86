// libFuzzer target: the renderer's display keys in any settings file, with
// keys written over it as the profile writes them, and its command line's
// overrides over those. Beyond not crashing: MaxFps is the refresh rate
// (-1), unpaced (0) or a rate, never below -1, and a hosted run always has a
// pace; a key written reads back (a negative MaxFps as absent); a UTF-8 mark
// before the file changes nothing; an override wins over the file.
//
// Input: one byte saying which keys are written, three numbers for them,
// the renderer's arguments (NUL-separated, up to a byte 0x01), then the file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/contract.h"
#include "platform/profile.h"
#include "platform/settings_schema.h"
#include "renderer/scene/display_options.h"

using nv::renderer::DisplayOptions;

namespace {

bool Same(const DisplayOptions& a, const DisplayOptions& b) {
  return a.allMonitors == b.allMonitors && a.keepAspect == b.keepAspect && a.maxFps == b.maxFps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t which = in.ConsumeIntegral<uint8_t>();
  const int all = in.ConsumeIntegral<int>();
  const int aspect = in.ConsumeIntegral<int>();
  const int fps = in.ConsumeIntegral<int>();
  std::vector<std::string> args;
  for (std::string a = in.ConsumeRandomLengthString(400), w; !a.empty(); a.clear()) {
    for (char c : a) {
      if (c == '\0') {
        args.push_back(w);
        w.clear();
      } else {
        w += c;
      }
    }
    if (!w.empty()) args.push_back(w);
  }
  std::string contents = in.ConsumeRemainingBytesAsString();

  const DisplayOptions read = nv::renderer::ReadDisplayOptions(contents);
  CHECK(read.maxFps >= -1);
  CHECK(nv::renderer::HostedOptions(read).maxFps >= 0);
  if (contents.rfind("\xEF\xBB\xBF", 0) != 0)
    CHECK(Same(nv::renderer::ReadDisplayOptions("\xEF\xBB\xBF" + contents), read));

  // Written as the profile writes them, read back.
  std::string written = contents;
  const char* section = nv::settings::kSection;
  if (which & 1)
    written = nv::profile::SetValue(written, section, "AllMonitors", " " + std::to_string(all));
  if (which & 2)
    written = nv::profile::SetValue(written, section, "KeepAspect", " " + std::to_string(aspect));
  if (which & 4)
    written = nv::profile::SetValue(written, section, "MaxFps", " " + std::to_string(fps));
  DisplayOptions options = nv::renderer::ReadDisplayOptions(written);
  if (which & 1) CHECK(options.allMonitors == (all != 0));
  if (which & 2) CHECK(options.keepAspect == (aspect != 0));
  if (which & 4) CHECK(options.maxFps == (fps >= 0 ? fps : -1));
  if (!(which & 4)) CHECK(options.maxFps == read.maxFps);

  // The command line over the file.
  const auto line = nv::renderer::ParseRendererLine(args);
  int bills = 1000;
  nv::renderer::ApplyOverrides(line.overrides, bills, options);
  if (line.overrides.maxFps) CHECK(options.maxFps == *line.overrides.maxFps);
  if (line.overrides.primaryOnly) CHECK(!options.allMonitors);
  if (line.overrides.keepAspect) CHECK(options.keepAspect);
  CHECK(options.maxFps >= -1);
  return 0;
}
