// Background music: audio CD, MP3 and WAV through the media-control
// interpreter and the wave player.
#include "launcher/music/bgm.h"

#include <QList>
#include <cstring>
#include <optional>
#include <string>

#include "launcher/music/bgm_services.h"
#include "launcher/settings.h"
#include "platform/codepage.h"
#include "platform/mci.h"
#include "platform/wave_player.h"

namespace nv::launcher {

bool CdKeepTicking = false;
QString MciReplyText;

namespace {

const bgm::MciServices kRealServices{&MciSendString, &MciGetErrorString};
const bgm::MciServices* services = &kRealServices;

// Buffers the services write into; they keep their contents between calls.
char replyBuffer[512];
char errorBuffer[256];
char cdModeBuffer[255];
char mp3ModeBuffer[30];

// To the system's 8-bit code page; a character it lacks becomes '?'.
std::string ToAnsi(const QString& text) {
  if (auto all = Utf8ToCp932(text.toStdString())) return *all;
  std::string out;
  for (uint cp : text.toUcs4()) {
    auto one = Utf8ToCp932(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1).toStdString());
    out += one ? *one : std::string("?");
  }
  return out;
}

QString FromAnsi(const char* text, size_t size) {
  return QString::fromStdString(Cp932ToUtf8(std::string(text, strnlen(text, size))));
}

uint32_t Send(const char* command, char* reply = nullptr, size_t size = 0) {
  return services->send(command, reply, size);
}

bool StartsWith7(const char* buffer, const char* word) { return std::strncmp(buffer, word, 7) == 0; }

// The name of the music file in the system code page, or nothing when it
// cannot be handed on unchanged.
std::optional<std::string> MusicFileName() {
  return Utf8ToCp932(BgmFile.toStdString());
}

}  // namespace

namespace bgm {
void UseMciServices(const MciServices* s) { services = s ? s : &kRealServices; }
}  // namespace bgm

int32_t MciCommand(const QString& command, QString& out) {
  if (command.isEmpty()) {
    out = QStringLiteral("コマンド文字列が指定されていません");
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
    out = QStringLiteral("Error (文字列が取れません)");
  return int32_t(code);
}

QString MciQuery(const QString& command) {
  int32_t code = MciCommand(command, MciReplyText);
  if (code == 0) return MciReplyText;
  return QStringLiteral("Error:") + QString::number(code);
}

int32_t MciPlay(const QString& device, const QString& from, const QString& to) {
  QString command = QStringLiteral("play ") + device;
  if (!from.isEmpty()) command += QStringLiteral(" from ") + from;
  if (!to.isEmpty()) command += QStringLiteral(" to ") + to;
  return MciCommand(command, MciReplyText);
}

QString MusicFileType(const QString& bgmFile) { return bgmFile.right(3).toUpper(); }

void CdOpen() {
  Send("open cdaudio");
  Send("set cdaudio time format tmsf");
}

void CdRepeatTick() {
  CdKeepTicking = true;
  QString track = MciQuery(QStringLiteral("status cdaudio current track"));
  if (track.toUpper().contains(QLatin1String("ERR"))) {
    CdKeepTicking = false;
    return;
  }
  QString count = MciQuery(QStringLiteral("status cdaudio number of tracks"));
  if (count.toUpper().contains(QLatin1String("ERR"))) {
    CdKeepTicking = false;
    return;
  }
  Send("status cdaudio mode", cdModeBuffer, sizeof cdModeBuffer);
  const bool stopped = StartsWith7(cdModeBuffer, "stopped");
  if (BgmRepeatTrack != 0) {
    bool numeric = false;
    double current = track.toDouble(&numeric);
    if (!numeric) {
      CdKeepTicking = false;
      return;
    }
    if (current != BgmRepeatTrack || stopped) {
      QString start = MciQuery(QStringLiteral("status cdaudio position track ") +
                               QString::number(BgmRepeatTrack));
      MciPlay(QStringLiteral("cdaudio"), start, QString());
    }
  } else if (stopped) {
    MciPlay(QStringLiteral("cdaudio"), QString(), QString());
  }
}

void CdStopClose() {
  Send("stop cdaudio");
  Send("close cdaudio");
}

void Mp3OpenPlay() {
  // Inside the open command the name sits between double quotes; a name
  // holding one (or a NUL) would end it early and could turn the rest into
  // other parameters, so such a name is not opened at all.
  if (BgmFile.contains(QLatin1Char('"')) || BgmFile.contains(QChar(0))) return;
  auto name = MusicFileName();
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

void WavPlayLoop() {
  if (WaveOutGetNumDevs() == 0) return;
  auto name = MusicFileName();
  if (!name || name->find('\0') != std::string::npos) return;
  PlaySound(name->c_str(), kSndAsync | kSndLoop);
}

void WavStop() { PlaySound(nullptr, 0); }

}  // namespace nv::launcher
