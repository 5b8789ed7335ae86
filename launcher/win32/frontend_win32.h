#pragma once
// The launcher's Win32 front end: the pieces behind Frontend.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/core/dispatch.h"

namespace nv::launcher::win32 {

// The arguments after the program's name in a Windows command line (CP932
// bytes, as GetCommandLineA gives it), split the way the C runtime splits
// argv, each as UTF-8.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// A picture resource as a whole BMP file (file header included); empty when
// the resource is missing.
std::string BitmapFile(int resource);

// The launcher's texts in the user's UI language (English without a
// translation for it).
void UseUserLanguage();

// The run form: its load steps, then its event loop; returns the status.
int RunForm(bool hidePointer);

// The preview inside host; returns the process's exit status.
int RunPreview(uint32_t host);

class Win32Frontend : public Frontend {
 public:
  bool AnotherInstance() override;
  int RunPreview(uint32_t host) override;
  void RendererMissing() override;
  void ShowSettingsDialog() override;
  void HidePointer() override;
  std::pair<int, int> ScreenSize() override;
  int Run(bool hidePointer) override;
};

}  // namespace nv::launcher::win32
