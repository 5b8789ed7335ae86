/*
 * Runs Windows processes and Linux shell commands from a test under Wine, waits for windows by
 * title, and takes and measures screenshots. Files are the bridge between the two sides: a command
 * leaves its exit status, and import its picture, in the world's folder, where the Windows file
 * calls read them. Shell commands therefore get Unix paths, and file calls get the same paths
 * through WinPath.
 */
#include "tests/support/wine_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/test_world.h"

namespace nvwin {

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::string UnixWorld() {
  nvtest::WorldDir();  // ends the program outside a world
  // WorldDir has made sure that the variable is set; it returns the drive Z form, while the shell
  // needs the Unix one.
  return std::getenv("TEST_TMPDIR");
}

std::string WinPath(const std::string& unixPath) { return nvtest::NativePath(unixPath); }

// Gives the status of the command's last line. A command that itself calls exit ends the script
// before the status is written, and so yields -1 after the full wait. On a timeout the command is
// left running.
int Unix(const std::string& command, int timeoutMs) {
  static int count = 0;
  const std::string base = UnixWorld() + "/unix-" + std::to_string(++count);
  // Wine hands a Unix program no exit status: the script leaves it in a file.
  if (!WriteBytes(WinPath(base + ".sh"), command + "\necho $? >" + base + ".rc.tmp && mv " + base +
                                             ".rc.tmp " + base + ".rc\n")) {
    return -1;
  }
  std::string line = "/bin/sh " + base + ".sh";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return -1;
  }
  // Neither handle is needed: the end is seen by the .rc file, not by the process.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::string rc = WinPath(base + ".rc");
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (Exists(rc)) return std::atoi(ReadBytes(rc).c_str());
    Pause(20);
  }
  return -1;
}

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    this->~Process();
    handle_ = o.handle_;
    id_ = o.id_;
    o.handle_ = nullptr;
  }
  return *this;
}

// A moved-from or never started Process has no handle and ends nothing.
Process::~Process() {
  if (!handle_) return;
  if (Running()) {
    TerminateProcess(handle_, 137);
    // TerminateProcess only asks for the end, so this waits, for at most 5 seconds, until the
    // process is really gone.
    WaitForSingleObject(handle_, 5000);
  }
  CloseHandle(handle_);
}

Process Process::Start(const std::string& program, const std::string& arguments) {
  Process p;
  // The quotes keep a program path with blanks in one piece; the arguments go in as they are, so
  // the caller quotes those.
  std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &si, &pi)) {
    CloseHandle(pi.hThread);
    p.handle_ = pi.hProcess;
    p.id_ = pi.dwProcessId;
  }
  return p;
}

bool Process::Running() const { return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

long Process::Wait(int timeoutMs) {
  if (!handle_ || WaitForSingleObject(handle_, DWORD(timeoutMs)) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(handle_, &code);
  return long(code);
}

HWND WaitForWindow(const char* title, int timeoutMs) {
  // The look comes before the time check: a timeout of 50 looks at 0, 20, 40 and 60 ms of pauses,
  // and a timeout of 0 looks once.
  for (int waited = 0;; waited += 20) {
    if (HWND w = FindWindowA(nullptr, title)) return w;
    if (waited >= timeoutMs) return nullptr;
    Pause(20);
  }
}

bool WaitForNoWindow(const char* title, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    if (!FindWindowA(nullptr, title)) return true;
    if (waited >= timeoutMs) return false;
    Pause(20);
  }
}

Image GrabScreen() {
  static int count = 0;
  const std::string file = UnixWorld() + "/screen-" + std::to_string(++count) + ".ppm";
  Image image;
  if (const int rc = Unix("import -window root -depth 8 ppm:" + file); rc != 0) {
    std::fprintf(stderr, "import of the screen failed (%d)\n", rc);
    return image;
  }
  std::istringstream in(ReadBytes(WinPath(file)));
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  // Exactly one byte is skipped, since the first pixel bytes may themselves look like blanks.
  in.get();  // the one blank before the pixels
  if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) {
    std::fprintf(stderr, "not a screenshot: %s\n", file.c_str());
    return Image{};
  }
  image.rgb.resize(size_t(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
  // A short file fails the read. The size is already set by then, so a fresh Image is returned,
  // not this one. The file stays for a look and is deleted only after success.
  if (!in) return Image{};
  DeleteFileA(WinPath(file).c_str());
  return image;
}

ColourCount CountColours(const Image& image) {
  ColourCount n;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    const int r = image.rgb[i], g = image.rgb[i + 1], b = image.rgb[i + 2];
    if (r > 40 || g > 40 || b > 40) ++n.lit;
    // (100, 40, 30) is red, as 100 is over 80 and 60; (100, 60, 0) is only lit, as 100 is not over
    // 120. White and blue pixels also count only as lit.
    if (r > 40 && r > 2 * g && r > 2 * b) ++n.red;
    if (g > 40 && g > 2 * r && g > 2 * b) ++n.green;
  }
  return n;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  // Binary mode keeps "\n" from becoming "\r\n", which would break the scripts that Unix hands to
  // /bin/sh.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace nvwin
