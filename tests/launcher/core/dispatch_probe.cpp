// The mode dispatch with a front end that only reports: each call it gets
// is one line on stdout. NV_PROBE_OTHER=1 answers that another instance is
// there; NV_PROBE_SCREEN=WxH gives the screen size (0x0 when unset);
// NV_PROBE_STATUS is what RunPreview and Run return.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/core/command_line.h"
#include "launcher/core/dispatch.h"
#include "launcher/core/settings.h"

namespace {

using namespace nv::launcher;

int Env(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

class ReportingFrontend : public Frontend {
 public:
  bool AnotherInstance() override {
    Say("AnotherInstance");
    return Env("NV_PROBE_OTHER", 0) != 0;
  }
  void Prepare() override { Say("Prepare"); }
  int RunPreview(uint32_t host) override {
    Say("RunPreview " + std::to_string(host));
    return Env("NV_PROBE_STATUS", 0);
  }
  void RendererMissing() override { Say("RendererMissing"); }
  void ShowSettingsDialog() override {
    // The settings are loaded by now.
    Say("ShowSettingsDialog count=" + std::to_string(BillCount));
  }
  void HidePointer() override { Say("HidePointer"); }
  std::pair<int, int> ScreenSize() override {
    Say("ScreenSize");
    int w = 0, h = 0;
    if (const char* s = std::getenv("NV_PROBE_SCREEN")) std::sscanf(s, "%dx%d", &w, &h);
    return {w, h};
  }
  int Run(bool hidePointer) override {
    Say(std::string("Run ") + (hidePointer ? "hidden" : "shown"));
    return Env("NV_PROBE_STATUS", 0);
  }

 private:
  static void Say(const std::string& line) { std::printf("%s\n", line.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string command = CommandText(std::vector<std::string>(argv + 1, argv + argc));
  ReportingFrontend frontend;
  return Dispatch(ModeFor(command), HostWindowNumber(command), frontend);
}
