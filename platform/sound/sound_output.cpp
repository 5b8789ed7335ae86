#include "platform/sound/sound_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace nv::sound {

namespace {

int users = 0;
MusicUser* owner = nullptr;

// 2048 frames (46 ms) keeps the wake-ups rare without a noticeable delay.
constexpr int kChunkFrames = 2048;

bool InitAudioSubsystem() {
  // The program has its own event loop and signal handling.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Nivorelle");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

}  // namespace

bool AcquireOutput() {
  if (users > 0) {
    ++users;
    return true;
  }
  if (!InitAudioSubsystem()) return false;
  // The disc's PCM is fed to the mixer as it is, so the format is fixed;
  // SDL converts for the device if needed.
  if (Mix_OpenAudioDevice(44100, AUDIO_S16LSB, 2, kChunkFrames, nullptr, 0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_Init(MIX_INIT_MP3);
  users = 1;
  return true;
}

void ReleaseOutput() {
  if (users == 0 || --users > 0) return;
  if (owner) {
    MusicUser* o = owner;
    owner = nullptr;
    o->MusicLost();
  }
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool OutputOpen() { return users > 0; }

int CountOutputs() {
  bool temporary = users == 0;
  if (temporary && !InitAudioSubsystem()) return 0;
  int n = SDL_GetNumAudioDevices(0);
  // -1: the driver cannot list its devices but offers its default one.
  if (n < 0) n = SDL_GetCurrentAudioDriver() ? 1 : 0;
  if (temporary) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return n;
}

void ClaimMusic(MusicUser* user) {
  if (owner == user) return;
  if (owner) {
    MusicUser* o = owner;
    owner = nullptr;
    o->MusicLost();
  }
  owner = user;
}

void ReleaseMusic(MusicUser* user) {
  if (owner == user) owner = nullptr;
}

MusicUser* MusicOwner() { return owner; }

}  // namespace nv::sound
