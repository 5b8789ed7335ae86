#pragma once
// Background music of a saver run. Every operation reads the settings
// variables it needs (BgmFile, BgmRepeatTrack) and reports nothing.

namespace nv {

// Set by CdRepeatTick: whether the CD timer should keep running.
extern bool CdKeepTicking;

void CdOpen();
void CdRepeatTick();
void CdStopClose();
void Mp3OpenPlay();
bool Mp3IsPlaying();
void Mp3RepeatTick();
void Mp3StopClose();
void WavPlayLoop();
void WavStop();

}  // namespace nv
