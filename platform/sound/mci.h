#pragma once
// Media control by command strings, the ones background music needs: an
// audio CD as device "cdaudio" (read digitally) and a sound file as an
// "MPEGVideo" device under an alias. Commands and replies are bytes in the
// system code page (CP932); file names are converted to the file system's
// UTF-8 on the way in. Keywords and device names match in any case:
//   open cdaudio [alias NAME]
//   open FILE type MPEGVideo [alias NAME]
//   set NAME time format tmsf             (the CD's one time format)
//   play NAME [from P]    (CD: P in TMSF, "03:00:00:00" or "3" is track 3;
//                          file: P in milliseconds)
//   stop NAME
//   close NAME
//   status NAME mode                      ("playing", "stopped"; a drive
//                                          without a disc: "not ready")
//   status NAME current track | number of tracks | position track N
// Everything else is refused with an error code. On Windows the system's
// own media control takes the same strings.
//
// "open cdaudio" uses the drive or CD image (a .cue file) named by the
// setting CDDevice in [Section] of the settings file, and the system's
// default drive when that is absent or empty. The disc's audio is read
// digitally and played through the sound output; without one the disc can
// be queried but play gives kErrHardware.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/sound/mci_grammar.h"

namespace nv {

// Runs one command. The reply (NUL-terminated) goes into reply when it is
// given and the command succeeds; on failure the buffer is left untouched.
// 0 on success, otherwise one of the mci::kErr codes.
uint32_t MciSendString(const char* command, char* reply, size_t replySize);

// The text for code into text (NUL-terminated, cut to size). False, with
// the buffer untouched, when the code has no text.
bool MciGetErrorString(uint32_t code, char* text, size_t size);

// Sees every command with its result; for tracing and tests.
using MciObserver = std::function<void(std::string_view command, uint32_t code)>;
void MciSetObserver(MciObserver observer);

}  // namespace nv
