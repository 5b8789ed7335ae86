// Media control on Windows: the system's own MCI string interface.
#include "platform/sound/mci.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <string>

namespace nv {

namespace {
MciObserver observer;
}

uint32_t MciSendString(const char* command, char* reply, size_t replySize) {
  // Into a buffer of our own: on failure the caller's stays as it was.
  std::string buffer(reply && replySize ? replySize : 0, '\0');
  const uint32_t code = mciSendStringA(command, buffer.empty() ? nullptr : buffer.data(),
                                       UINT(buffer.size()), nullptr);
  if (code == 0 && !buffer.empty()) {
    buffer.back() = '\0';
    std::memcpy(reply, buffer.data(), std::strlen(buffer.data()) + 1);
  }
  if (observer) observer(command ? command : "", code);
  return code;
}

bool MciGetErrorString(uint32_t code, char* text, size_t size) {
  if (!text || size == 0) return false;
  std::string buffer(size, '\0');
  if (!mciGetErrorStringA(code, buffer.data(), UINT(size))) return false;
  buffer.back() = '\0';
  std::memcpy(text, buffer.data(), std::strlen(buffer.data()) + 1);
  return true;
}

void MciSetObserver(MciObserver o) { observer = std::move(o); }

}  // namespace nv
