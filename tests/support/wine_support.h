#pragma once
// Helpers for Windows tests under Wine: Windows processes and windows, and
// the Linux side of the world (its X server) through Unix commands, which
// Wine starts natively.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nvwin {

// The world's folder as a Unix path, and any Unix path as Windows names it.
std::string UnixWorld();
std::string WinPath(const std::string& unixPath);

// Runs a shell command on the Linux side and waits for it: its exit
// status, or -1 when it has not ended within the time.
int Unix(const std::string& command, int timeoutMs = 30000);

// A Windows process of the test. The destructor ends it if it still runs.
class Process {
 public:
  Process() = default;
  Process(Process&& o) noexcept : handle_(o.handle_), id_(o.id_) { o.handle_ = nullptr; }
  Process& operator=(Process&& o) noexcept;
  ~Process();
  // Starts the program file (any name: Windows looks at the contents).
  static Process Start(const std::string& program, const std::string& arguments = "");
  bool Started() const { return handle_ != nullptr; }
  bool Running() const;
  DWORD id() const { return id_; }
  // The exit status, or -1 when it has not ended within the time.
  long Wait(int timeoutMs);

 private:
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
};

// Polls FindWindowA for a top-level window of this title; nullptr when none came.
HWND WaitForWindow(const char* title, int timeoutMs);
bool WaitForNoWindow(const char* title, int timeoutMs);

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
// The X server's root window as it is now (ImageMagick's import).
Image GrabScreen();

// Pixels of the picture where one channel clearly leads: red, green, and
// lit at all (any channel above a dark threshold).
struct ColourCount {
  size_t red = 0, green = 0, lit = 0;
};
ColourCount CountColours(const Image& image);

// Whole files, bytes as they are.
bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

}  // namespace nvwin
