/*
 * Runs media control command strings against open devices. MciSendString takes the global lock,
 * the interpreter splits the command, finds the device by its lower-cased name and calls it
 * through one abstract interface, and the result is then shown to the observer outside the lock.
 * Two kinds of device exist: a file played as mixer music, and a CD whose sectors the audio
 * callback pulls through a cursor. Both share one mixer, so each claims the music before it sounds
 * and stops when told that it was lost.
 */
#include "platform/sound/mci.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/cd_image.h"
#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/sound/mci_cd.h"
#include "platform/profile.h"
#include "platform/safe_open.h"
#include "platform/settings_schema.h"
#include "platform/sound/sound_output.h"

namespace nv {

using namespace mci;

namespace {

// One open device. Destroying it must end its sound and free what it holds, since close does
// nothing else.
class Device {
 public:
  virtual ~Device() = default;
  virtual uint32_t Play(const PlayArgs& a) = 0;
  virtual uint32_t Stop() = 0;
  virtual uint32_t Status(const StatusArgs& a, std::string& reply) = 0;
  virtual uint32_t SetTmsf() = 0;  // "set time format tmsf"
};

// --- A sound file through the mixer's music stream ---------------------------

class FileDevice final : public Device, public sound::MusicUser {
 public:
  static uint32_t Open(const std::string& element, std::unique_ptr<Device>& out) {
    std::string path = Cp932ToUtf8(element);
    // The mixer gets the checked stream, never the name: a FIFO put there
    // would block its open for good.
    FILE* f = FopenForReading(path);
    if (!f) return kErrFileNotFound;
    if (!sound::AcquireOutput()) {
      std::fclose(f);
      return kErrHardware;
    }
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) std::fclose(f);
    // An MP3 by its name, as the mixer's own open would pick it; anything
    // else by its first bytes.
    const bool mp3 = path.size() >= 4 &&
                     Same(std::string_view(path).substr(path.size() - 4), ".mp3");
    // The final 1 lets the mixer free rw, on failure too, so nothing but the output is left to
    // give back.
    Mix_Music* m = rw ? Mix_LoadMUSType_RW(rw, mp3 ? MUS_MP3 : MUS_NONE, 1) : nullptr;
    if (!m) {
      sound::ReleaseOutput();
      return kErrInvalidFile;
    }
    out.reset(new FileDevice(m));
    return kOk;
  }

  ~FileDevice() override {
    // The music is halted and freed while the output is still held; releasing that first could
    // close the mixer under it.
    Stop();
    Mix_FreeMusic(music_);
    sound::ReleaseOutput();
  }

  uint32_t Play(const PlayArgs& a) override {
    double start = 0;
    // Without a start, music that is already playing is left alone, while "from 0" restarts it.
    if (a.from) {
      auto ms = ParseInteger(*a.from);
      if (!ms || *ms < 0) return kErrBadInteger;
      double len = Mix_MusicDuration(music_);
      // A length of zero or less is unknown and sets no limit. For a file of 2.5 s, 2500 is
      // accepted and 2501 refused.
      if (len > 0 && *ms > std::lround(len * 1000)) return kErrOutOfRange;
      start = *ms / 1000.0;
    } else if (Playing()) {
      return kOk;  // already playing on
    }
    sound::ClaimMusic(this);
    int rc = start > 0 ? Mix_FadeInMusicPos(music_, 0, 0, start) : Mix_PlayMusic(music_, 0);
    if (rc != 0) {
      sound::ReleaseMusic(this);
      return kErrDriverInternal;
    }
    return kOk;
  }

  uint32_t Stop() override {
    // Mix_HaltMusic acts on whatever the mixer plays, so a device that lost the music must not
    // call it here.
    if (sound::MusicOwner() == this) {
      Mix_HaltMusic();
      sound::ReleaseMusic(this);
    }
    return kOk;
  }

  void MusicLost() override { Mix_HaltMusic(); }

  uint32_t Status(const StatusArgs& a, std::string& reply) override {
    if (a.item != StatusItem::Mode) return kErrUnrecognizedKeyword;
    reply = Playing() ? "playing" : "stopped";
    return kOk;
  }

  uint32_t SetTmsf() override { return kErrBadTimeFormat; }

 private:
  explicit FileDevice(Mix_Music* m) : music_(m) {}
  // Mix_PlayingMusic is global to the mixer; ownership ties its answer to this device.
  bool Playing() const { return sound::MusicOwner() == this && Mix_PlayingMusic(); }
  Mix_Music* music_;
};

// --- An audio CD, read digitally and fed to the mixer -------------------------

class CdDevice final : public Device, public sound::MusicUser {
 public:
  // The drive or image the settings name, else the system's default drive.
  static uint32_t Open(std::unique_ptr<Device>& out) {
    const std::string source = Cp932ToUtf8(profile::GetString(settings::kSection, settings::kCdDevice.name, settings::kCdDevice.absentText,
                                                              HandoverPath(kSettingsFileName)));
    cdio_loglevel_default = CDIO_LOG_ERROR;
    CdIo_t* p = nullptr;
    if (source.empty()) {
      p = cdio_open(nullptr, DRIVER_DEVICE);
    } else if (CdImageReadable(source)) {
      // libcdio opens the names itself; what it finds there was a file or a
      // drive a moment ago.
      p = cdio_open(source.c_str(), DRIVER_UNKNOWN);
    }
    if (!p) return kErrDeviceNotInstalled;
    out.reset(new CdDevice(p));
    return kOk;
  }

  ~CdDevice() override {
    // Halt stops the cursor, which waits for a Fill in progress, so no read uses cdio_ once it is
    // destroyed.
    Halt();
    cdio_destroy(cdio_);
    if (audio_) sound::ReleaseOutput();
  }

  uint32_t Play(const PlayArgs& a) override {
    Refresh();
    if (!toc_.Valid()) return kErrDeviceNotReady;
    if (!audio_) return kErrHardware;
    long from;
    if (a.from) {
      auto r = ParseCdPosition(toc_, *a.from);
      if (auto* e = std::get_if<uint32_t>(&r)) return *e;
      from = std::get<long>(r);
    } else {
      // Resumes at the next unread sector; after the end of the disc, or from a position before
      // the first track, it starts at the first track.
      from = cursor_.Position();
      if (from >= toc_.leadout || from < toc_.tracks.front().lsn) from = toc_.tracks.front().lsn;
    }
    // ParseCdPosition lets the lead-out itself through, but nothing can be played from there.
    if (from >= toc_.leadout) return kErrOutOfRange;
    sound::ClaimMusic(this);
    cursor_.Start(from, toc_.leadout);
    if (!hooked_) {
      Mix_HookMusic(&CdDevice::Feed, this);
      hooked_ = true;
    }
    return kOk;
  }

  uint32_t Stop() override {
    Refresh();
    if (!toc_.Valid()) return kErrDeviceNotReady;
    Halt();
    return kOk;
  }

  void MusicLost() override {
    // The cursor keeps its position, so a later play without a start goes on from here.
    cursor_.Stop();
    Unhook();
  }

  uint32_t Status(const StatusArgs& a, std::string& reply) override {
    Refresh();
    if (a.item == StatusItem::Mode) {
      reply = !toc_.Valid() ? "not ready" : cursor_.Playing() ? "playing" : "stopped";
      return kOk;
    }
    if (!toc_.Valid()) return kErrDeviceNotReady;
    switch (a.item) {
      case StatusItem::CurrentTrack:
        reply = std::to_string(toc_.tracks[toc_.IndexAt(cursor_.Position())].number);
        return kOk;
      case StatusItem::NumberOfTracks: reply = std::to_string(toc_.Count()); return kOk;
      case StatusItem::PositionTrack: {
        const CdTrack* t = toc_.Find(a.track);
        if (!t) return kErrOutOfRange;
        // Track 3 gives "03:00:00:00", which play takes back after from.
        reply = FormatTmsf(t->number, 0);
        return kOk;
      }
      default: return kErrUnrecognizedKeyword;
    }
  }

  uint32_t SetTmsf() override { return kOk; }

 private:
  explicit CdDevice(CdIo_t* p) : cdio_(p) {
    ReadToc();
    // Without a sound output the disc can still be looked at; play says why
    // it cannot sound.
    audio_ = sound::AcquireOutput();
    // The lambda keeps this, so the device must stay at its address; the owning pointer in the map
    // sees to that.
    reader_ = [this](long lsn, int count, uint8_t* out) {
      return cdio_read_audio_sectors(cdio_, out, lsn_t(lsn), uint32_t(count)) == DRIVER_OP_SUCCESS;
    };
  }

  // Runs on the mixer's audio thread without the command lock; cursor_ has its own, and toc_ must
  // not change while it plays.
  static void SDLCALL Feed(void* self, Uint8* stream, int len) {
    auto* d = static_cast<CdDevice*>(self);
    d->cursor_.Fill(d->toc_, d->reader_, stream, len);
  }

  // On a track that cannot be read it returns with leadout still 0, so the table does not count as
  // valid and the next Refresh tries again. With first 1 and n 3, tracks 1 to 3 are read.
  void ReadToc() {
    toc_ = CdToc{};
    track_t first = cdio_get_first_track_num(cdio_);
    track_t n = cdio_get_num_tracks(cdio_);
    if (first == CDIO_INVALID_TRACK || n == CDIO_INVALID_TRACK || n == 0) return;
    for (int t = first; t < first + n; ++t) {
      lsn_t lsn = cdio_get_track_lsn(cdio_, track_t(t));
      if (lsn == CDIO_INVALID_LSN) return;
      toc_.tracks.push_back({t, long(lsn),
                             cdio_get_track_format(cdio_, track_t(t)) == TRACK_FORMAT_AUDIO});
    }
    lsn_t out = cdio_get_track_lsn(cdio_, CDIO_CDROM_LEADOUT_TRACK);
    toc_.leadout = out == CDIO_INVALID_LSN ? 0 : long(out);
    if (!toc_.Valid()) {
      toc_ = CdToc{};
      return;
    }
    cursor_.Reset(toc_.tracks.front().lsn);
  }

  // A disc put in or taken out of a real drive while the device is open.
  void Refresh() {
    // Fill reads toc_ while playing, so the table is replaced only when the cursor stands still.
    // Without a valid table each call reads again, which is how a disc put in later is noticed.
    if (cursor_.Playing()) return;
    if (!toc_.Valid() || cdio_get_media_changed(cdio_) == 1) ReadToc();
  }

  void Unhook() {
    if (hooked_) {
      Mix_HookMusic(nullptr, nullptr);
      hooked_ = false;
    }
  }

  void Halt() {
    cursor_.Stop();
    // Once another user owns the music, the hook and the claim are no longer this device's to
    // drop.
    if (sound::MusicOwner() == this) {
      Unhook();
      sound::ReleaseMusic(this);
    }
  }

  CdIo_t* cdio_;
  CdToc toc_;
  CdCursor cursor_;
  SectorReader reader_;
  bool audio_ = false;
  bool hooked_ = false;
};

// --- The interpreter ----------------------------------------------------------

class Interpreter {
 public:
  // "play BGM from 3" becomes the verb play, the key bgm and the arguments from and 3.
  uint32_t Run(std::string_view command, std::string& reply) {
    auto words = Tokenize(command);
    if (!words) return kErrNoClosingQuote;
    if (words->empty()) return kErrMissingCommandString;
    std::string verb = Lower((*words)[0]);
    std::vector<std::string> rest(words->begin() + 1, words->end());
    if (verb == "open") return Open(rest);
    if (verb != "close" && verb != "play" && verb != "stop" && verb != "status" && verb != "set")
      return kErrUnrecognizedCommand;
    if (rest.empty() || rest[0].empty()) return kErrMissingDeviceName;
    auto it = devices_.find(Lower(rest[0]));
    if (it == devices_.end()) return kErrInvalidDeviceName;
    Device& d = *it->second;
    std::vector<std::string> args(rest.begin() + 1, rest.end());
    if (verb == "close") {
      if (uint32_t e = ParseNothingMore(args)) return e;
      // Destroys the device, which ends its sound; d dangles from here on.
      devices_.erase(it);
      return kOk;
    }
    if (verb == "stop") {
      if (uint32_t e = ParseNothingMore(args)) return e;
      return d.Stop();
    }
    if (verb == "set") {
      if (uint32_t e = ParseSet(args)) return e;
      return d.SetTmsf();
    }
    if (verb == "status") {
      auto p = ParseStatus(args);
      if (auto* e = std::get_if<uint32_t>(&p)) return *e;
      return d.Status(std::get<StatusArgs>(p), reply);
    }
    auto p = ParsePlay(args);
    if (auto* e = std::get_if<uint32_t>(&p)) return *e;
    return d.Play(std::get<PlayArgs>(p));
  }

 private:
  // "open cdaudio", or a file as "open FILE type MPEGVideo", either under
  // an alias.
  uint32_t Open(const std::vector<std::string>& words) {
    auto p = ParseOpen(words);
    if (auto* e = std::get_if<uint32_t>(&p)) return *e;
    const OpenArgs& a = std::get<OpenArgs>(p);
    // With a type given, cdaudio is taken as a file name.
    const bool cd = a.type.empty() && Same(a.name, "cdaudio");
    if (!cd && !Same(a.type, "mpegvideo")) return kErrInvalidDeviceName;
    std::string key = Lower(a.alias.empty() ? a.name : a.alias);
    // Checked before opening, so a refused name never touches the drive or the sound output.
    if (devices_.count(key)) return a.alias.empty() ? kErrDeviceOpen : kErrDuplicateAlias;
    std::unique_ptr<Device> d;
    uint32_t rc = cd ? CdDevice::Open(d) : FileDevice::Open(a.name, d);
    if (rc == kOk) devices_[key] = std::move(d);
    return rc;
  }

  std::map<std::string, std::unique_ptr<Device>> devices_;
};

// Guards the device map and the observer, and makes commands run one at a time.
std::mutex mu;
MciObserver observer;

// Lives until the process ends: the audio callback may still point into a
// device while static objects are being destroyed.
Interpreter& Instance() {
  static Interpreter* in = new Interpreter;
  return *in;
}

}  // namespace

uint32_t MciSendString(const char* command, char* reply, size_t replySize) {
  std::string_view cmd = command ? command : "";
  std::string text;
  uint32_t rc;
  // The observer is copied under the lock and called after it, so it may send commands itself
  // without a deadlock.
  MciObserver seen;
  {
    std::lock_guard lock(mu);
    rc = Instance().Run(cmd, text);
    if (rc == kOk && reply && replySize > 0) {
      // "playing" needs 8 bytes with its NUL. A command without a reply stores an empty string.
      if (text.size() + 1 > replySize) {
        rc = kErrParamOverflow;
      } else {
        std::memcpy(reply, text.c_str(), text.size() + 1);
      }
    }
    seen = observer;
  }
  if (seen) seen(cmd, rc);
  return rc;
}

bool MciGetErrorString(uint32_t code, char* text, size_t size) {
  const char* t = ErrorText(code);
  if (!t || !text || size == 0) return false;
  size_t n = std::min(std::strlen(t), size - 1);
  std::memcpy(text, t, n);
  text[n] = '\0';
  return true;
}

// An empty observer turns the calls off. A command that has already copied the former one may
// still call it afterwards.
void MciSetObserver(MciObserver o) {
  std::lock_guard lock(mu);
  observer = std::move(o);
}

}  // namespace nv
