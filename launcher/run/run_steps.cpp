#include "launcher/run/run_steps.h"

#include "launcher/core/forms_rt.h"
#include "launcher/music/bgm.h"
#include "launcher/core/settings.h"
#include "platform/contract.h"

namespace nv::launcher {

namespace {

// How long a renderer asked to end may take before it is killed.
constexpr int kRendererGraceMs = 2000;
constexpr int kMp3Ms = 1000;
constexpr int kCdMs = 200;
constexpr int kLivenessMs = 500;

}  // namespace

RunSteps::RunSteps(RunServices& services, bool hidePointer)
    : services_(services), hidePointer_(hidePointer) {}

void RunSteps::Create() { services_.StartTimer(RunServices::Timer::Liveness, kLivenessMs); }

void RunSteps::Load() {
  services_.SavePicture(0, HandoverFilePath(kFrontTextureName));
  services_.SavePicture(1, HandoverFilePath(kBackTextureName));
  if (pause_ && !services_.Pause(500)) {
    music_ = false;  // nothing plays yet
    Stop();
  }
  const bool started = services_.StartRenderer();
  startMs_ = services_.NowMs();
  poll_.RendererStarted(startMs_, started);

  // Of the instances a host starts (one per monitor) only one plays.
  music_ = BgmMode == 0 || services_.MusicAllowed();
  if (music_ && BgmMode == 1) {
    CdOpen();
    services_.StartTimer(RunServices::Timer::Cd, kCdMs);
  }
  if (music_ && BgmMode == 2) {
    const std::string type = MusicFileType(BgmFile);
    if (type == "WAV") WavPlayLoop(BgmFile);
    if (type == "MP3") {
      Mp3OpenPlay(BgmFile);
      services_.StartTimer(RunServices::Timer::Mp3, kMp3Ms);
    }
  }
}

void RunSteps::OnMusicRestartTimer() { Mp3RepeatTick(); }

void RunSteps::OnCdRepeatTimer() {
  if (CdRepeatTick(BgmRepeatTrack)) {
    if (!services_.TimerActive(RunServices::Timer::Cd))
      services_.StartTimer(RunServices::Timer::Cd, kCdMs);
  } else {
    services_.StopTimer(RunServices::Timer::Cd);
  }
}

bool RunSteps::OnLivenessTimer() {
  const bool alive = services_.RendererAlive();
  const bool found = services_.RendererWindowFound();
  if (!poll_.Tick(services_.NowMs(), found, alive)) return false;
  services_.StopTimer(RunServices::Timer::Liveness);
  return true;
}

void RunSteps::Stop() {
  services_.EndRenderer(kRendererGraceMs);
  Unload();
}

void RunSteps::Unload() {
  if (services_.TimerActive(RunServices::Timer::Cd)) {
    services_.StopTimer(RunServices::Timer::Cd);
    CdStopClose();
  }
  if (music_ && BgmMode == 2) {
    const std::string type = MusicFileType(BgmFile);
    if (type == "WAV") WavStop();
    if (type == "MP3") {
      services_.StopTimer(RunServices::Timer::Mp3);
      Mp3StopClose();
    }
  }
  if (hidePointer_) services_.ShowPointer();
  // Nothing of the run stays behind, whatever ended it.
  services_.KillRenderer();
  rt::End();
}

}  // namespace nv::launcher
