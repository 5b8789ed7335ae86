#pragma once
// Background music of a saver run. Texts are UTF-8. The operations take
// what they need of the settings (the music file, the CD track to repeat)
// as arguments and report nothing.
// The sound output is opened by the start operations (CdOpen, Mp3OpenPlay,
// WavPlayLoop) and released by the matching stop operations.
#include <cstdint>
#include <string>

namespace nv::launcher {

// Sends command; out gets the reply, or the error's text. 0 on success,
// -1 for an empty command (nothing sent), otherwise the error code.
int32_t MciCommand(const std::string& command, std::string& out);
// The reply, or "Error:" and the code.
std::string MciQuery(const std::string& command);
// "play DEVICE [from P] [to Q]"; an empty position is left out.
int32_t MciPlay(const std::string& device, const std::string& from, const std::string& to);

// "WAV", "MP3" or other: the last three characters of the music file,
// upper-cased (ASCII letters).
std::string MusicFileType(const std::string& bgmFile);

void CdOpen();
// One check of the CD with repeatTrack (0: none): false when the CD timer
// should stop for good.
bool CdRepeatTick(int16_t repeatTrack);
void CdStopClose();
void Mp3OpenPlay(const std::string& bgmFile);
bool Mp3IsPlaying();
void Mp3RepeatTick();
void Mp3StopClose();
void WavPlayLoop(const std::string& bgmFile);
void WavStop();

}  // namespace nv::launcher
