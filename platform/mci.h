#pragma once
// Media control by command strings: devices "cdaudio" (an audio CD, read
// digitally) and "MPEGVideo" (a sound file), opened, played, queried and
// closed with commands such as
//   open "C:/music/a.mp3" type MPEGVideo alias song
//   play song from 0
//   status cdaudio position track 3
// Commands and replies are bytes in the system code page (CP932); file
// names are converted to the file system's UTF-8 on the way in.
//
// Commands (keywords and device names in any case; "wait" and "notify" are
// accepted everywhere, "wait" makes play return once playback has ended):
//   open cdaudio | open ELEMENT type cdaudio|MPEGVideo | open FILE.mp3
//        [alias NAME] [shareable]
//   close NAME | close all
//   play NAME [from P] [to Q]        (MPEGVideo: from only, milliseconds)
//   stop NAME
//   status NAME mode | position | length | current track | number of tracks
//        | position track N | length track N | media present | ready
//        | time format
//   set NAME time format tmsf | msf | milliseconds
// Mode replies are "playing", "stopped" and, for a drive without a disc,
// "not ready". A CD position in TMSF is "tt:mm:ss:ff"; "from 3" is track 3.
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

#include "platform/mci_grammar.h"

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

// Closes every device ("close all").
void MciCloseAll();

}  // namespace nv
