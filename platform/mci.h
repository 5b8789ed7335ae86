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
// "open cdaudio" uses the drive or CD image (a .cue file) named by the
// setting CDDevice in [Section] of the settings file, and the system's
// default drive when that is absent or empty.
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
