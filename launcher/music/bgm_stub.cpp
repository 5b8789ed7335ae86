// Placeholder until the music is in: every operation does nothing.
#include "launcher/music/bgm.h"

namespace nv {
bool CdKeepTicking = false;
void CdOpen() {}
void CdRepeatTick() { CdKeepTicking = false; }
void CdStopClose() {}
void Mp3OpenPlay() {}
bool Mp3IsPlaying() { return false; }
void Mp3RepeatTick() {}
void Mp3StopClose() {}
void WavPlayLoop() {}
void WavStop() {}
}  // namespace nv
