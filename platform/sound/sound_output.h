#pragma once
// The one audio output that the media devices and the wave player share.
// It opens with its first user and closes with its last, so a run that
// plays music holds exactly one output from the music's start to its stop.
// Called from the program's command thread only.
namespace nv::sound {

// Opens the output on first use; false when no sound output can be opened.
bool AcquireOutput();
void ReleaseOutput();
bool OutputOpen();

// Number of usable outputs: 0 when no sound server or device is reachable.
int CountOutputs();

// Mixer's single music stream (a decoded file or a hooked PCM source) is
// owned by one device at a time. Claiming it calls the previous owner's
// MusicLost(), which must stop its playback there; releasing the output
// for the last time does the same for the current owner.
class MusicUser {
 public:
  virtual void MusicLost() = 0;

 protected:
  ~MusicUser() = default;
};
void ClaimMusic(MusicUser* user);
void ReleaseMusic(MusicUser* user);
MusicUser* MusicOwner();

}  // namespace nv::sound
