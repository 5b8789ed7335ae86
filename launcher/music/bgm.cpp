// Background music: audio CD, MP3 and WAV through the media-control
// interpreter and the wave player.
#include "launcher/music/bgm.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/music/bgm_services.h"
#include "platform/codepage.h"
#include "platform/sound/mci.h"
#include "platform/utf8_text.h"
#include "platform/sound/wave_player.h"

namespace nv::launcher {

namespace {

// Reply (or error text) of the last command sent by MciQuery or MciPlay.
std::string MciReplyText;

const bgm::MciServices kRealServices{&MciSendString, &MciGetErrorString};
const bgm::MciServices* services = &kRealServices;

// Buffers the services write into; they keep their contents between calls.
char replyBuffer[512];
char errorBuffer[256];
char cdModeBuffer[255];
char mp3ModeBuffer[30];

// To the system's 8-bit code page; a character it lacks becomes '?'.
std::string ToAnsi(const std::string& text) {
  if (auto all = Utf8ToCp932(text)) return *all;
  std::string out;
  for (size_t i = 0, n; i < text.size(); i += n) {
    n = Utf8CharBytes(text, i);
    auto one = Utf8ToCp932(std::string_view(text).substr(i, n));
    out += one ? *one : std::string("?");
  }
  return out;
}

std::string FromAnsi(const char* text, size_t size) {
  return Cp932ToUtf8(std::string(text, strnlen(text, size)));
}

// A reply read as a number, the whole text (blanks around it allowed).
std::optional<double> ReplyNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  double v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

bool HasErr(const std::string& reply) { return UpperAscii(reply).find("ERR") != std::string::npos; }

uint32_t Send(const char* command, char* reply = nullptr, size_t size = 0) {
  return services->send(command, reply, size);
}

bool StartsWith7(const char* buffer, const char* word) {
  return std::strncmp(buffer, word, 7) == 0;
}

}  // namespace

namespace bgm {
void UseMciServices(const MciServices* s) { services = s ? s : &kRealServices; }
}  // namespace bgm

int32_t MciCommand(const std::string& command, std::string& out) {
  if (command.empty()) {
    out = "コマンド文字列が指定されていません";
    return -1;
  }
  uint32_t code = Send(ToAnsi(command).c_str(), replyBuffer, sizeof replyBuffer);
  if (code == 0) {
    out = FromAnsi(replyBuffer, sizeof replyBuffer);
    return 0;
  }
  if (services->errorText(code, errorBuffer, sizeof errorBuffer))
    out = FromAnsi(errorBuffer, sizeof errorBuffer);
  else
    out = "Error (文字列が取れません)";
  return int32_t(code);
}

std::string MciQuery(const std::string& command) {
  int32_t code = MciCommand(command, MciReplyText);
  if (code == 0) return MciReplyText;
  return "Error:" + std::to_string(code);
}

int32_t MciPlay(const std::string& device, const std::string& from, const std::string& to) {
  std::string command = "play " + device;
  if (!from.empty()) command += " from " + from;
  if (!to.empty()) command += " to " + to;
  return MciCommand(command, MciReplyText);
}

std::string MusicFileType(const std::string& bgmFile) {
  std::vector<size_t> starts;  // of each character
  for (size_t i = 0; i < bgmFile.size(); i += Utf8CharBytes(bgmFile, i)) starts.push_back(i);
  const size_t from = starts.size() > 3 ? starts[starts.size() - 3] : 0;
  return UpperAscii(bgmFile.substr(from));
}

void CdOpen() {
  Send("open cdaudio");
  Send("set cdaudio time format tmsf");
}

bool CdRepeatTick(int16_t repeatTrack) {
  const std::string track = MciQuery("status cdaudio current track");
  if (HasErr(track)) return false;
  const std::string count = MciQuery("status cdaudio number of tracks");
  if (HasErr(count)) return false;
  Send("status cdaudio mode", cdModeBuffer, sizeof cdModeBuffer);
  const bool stopped = StartsWith7(cdModeBuffer, "stopped");
  if (repeatTrack != 0) {
    const std::optional<double> current = ReplyNumber(track);
    if (!current) return false;
    if (*current != repeatTrack || stopped) {
      const std::string start = MciQuery("status cdaudio position track " +
                                         std::to_string(repeatTrack));
      MciPlay("cdaudio", start, "");
    }
  } else if (stopped) {
    MciPlay("cdaudio", "", "");
  }
  return true;
}

void CdStopClose() {
  Send("stop cdaudio");
  Send("close cdaudio");
}

void Mp3OpenPlay(const std::string& bgmFile) {
  // Inside the open command the name sits between double quotes; a name
  // holding one (or a NUL) would end it early and could turn the rest into
  // other parameters, so such a name is not opened at all.
  if (bgmFile.find_first_of(std::string_view("\"\0", 2)) != std::string::npos) return;
  // Only a name the system code page holds unchanged.
  auto name = Utf8ToCp932(bgmFile);
  if (!name) return;
  std::string open = "open \"" + *name + "\" type MPEGVideo Alias MP3Play";
  if (Send(open.c_str()) != 0) return;
  Send("play MP3Play");
}

bool Mp3IsPlaying() {
  Send("status MP3Play mode", mp3ModeBuffer, sizeof mp3ModeBuffer);
  return StartsWith7(mp3ModeBuffer, "playing");
}

void Mp3RepeatTick() {
  if (Mp3IsPlaying()) return;
  Send("stop MP3Play");
  Send("play MP3Play from 0");
}

void Mp3StopClose() {
  Send("stop MP3Play");
  Send("close MP3Play");
}

void WavPlayLoop(const std::string& bgmFile) {
  if (WaveOutGetNumDevs() == 0) return;
  auto name = Utf8ToCp932(bgmFile);
  if (!name || name->find('\0') != std::string::npos) return;
  PlaySound(name->c_str(), kSndAsync | kSndLoop);
}

void WavStop() { PlaySound(nullptr, 0); }

}  // namespace nv::launcher
