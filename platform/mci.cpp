/*
 * Runs MCI-style command strings such as "open", "play" and "status" against sound files and audio
 * CDs, and plays them through SDL_mixer. MciSendString takes the global lock and has the one
 * Interpreter split the command, look the device up by name and call it through the Device
 * interface. Both device kinds share the mixer's single music stream: a device claims it before it
 * starts to sound, and through MusicLost it gives up playing. CD sound is produced in a callback
 * on the audio thread, so the order in which that callback is hooked, unhooked and its data
 * replaced matters. Errors travel back as numeric codes, which MciGetErrorString turns into text.
 */
#include "platform/mci.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/mci_cd.h"
#include "platform/profile.h"
#include "platform/safe_open.h"
#include "platform/sound_output.h"

namespace nv {

using namespace mci;

namespace {

// The setting that names another CD drive or a CD image for "cdaudio".
constexpr const char* kCdDeviceKey = "CDDevice";

// The data files a cue sheet (FILE) or a cdrdao table of contents (FILE,
// AUDIOFILE, DATAFILE) names, beside it unless absolute.
std::vector<std::string> ImageDataFiles(const std::string& sheetPath) {
  // An unreadable sheet yields an empty list, the same as a sheet that names no files.
  std::vector<std::string> names;
  FILE* f = FopenForReading(sheetPath);
  if (!f) return names;
  std::string sheet;
  char buf[4096];
  size_t n;
  // Reading stops once about 1 MiB is held, so a huge file that merely bears a sheet's name cannot
  // fill the memory.
  while (sheet.size() < (1u << 20) && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
    sheet.append(buf, n);
  std::fclose(f);
  const size_t slash = sheetPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : sheetPath.substr(0, slash + 1);
  auto skipBlanks = [](std::string_view& v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  };
  // Either CR or LF ends a line. A CRLF pair therefore gives an extra empty line, whose first word
  // is empty and which is skipped like any line without a file keyword.
  for (size_t pos = 0; pos < sheet.size();) {
    size_t end = sheet.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = sheet.size();
    std::string_view line(sheet.data() + pos, end - pos);
    pos = end + 1;
    skipBlanks(line);
    const size_t wordEnd = std::min(line.find_first_of(" \t"), line.size());
    const std::string word = Lower(line.substr(0, wordEnd));
    if (word != "file" && word != "audiofile" && word != "datafile") continue;
    line.remove_prefix(wordEnd);
    skipBlanks(line);
    std::string name;
    if (!line.empty() && line.front() == '"') {
      const size_t close = line.find('"', 1);
      // For "a b.bin" in quotes the closing quote is at index 8, so 7 characters from index 1 are
      // taken. Without a closing quote the name runs to the end of the line.
      name = std::string(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
    } else {
      name = std::string(line.substr(0, line.find_first_of(" \t")));
    }
    if (!name.empty()) names.push_back(name.front() == '/' ? name : folder + name);
  }
  return names;
}

// A drive, or an image whose files are all regular files: libcdio opens
// them by name itself and would block for good on a FIFO among them.
bool CdImageReadable(const std::string& image) {
  if (!IsReadable(image, Openable::RegularFileOrBlockDevice)) return false;
  const size_t dot = image.rfind('.');
  // A dot followed by a '/' belongs to a folder's name, as in /dev.d/sr0. Such a path has no
  // extension, hence no sheet to look into, and the check above is enough.
  if (dot == std::string::npos || image.find('/', dot) != std::string::npos) return true;
  const std::string ext = Lower(image.substr(dot + 1));
  std::string sheet;
  if (ext == "cue" || ext == "toc") {
    sheet = image;
  } else if (ext == "bin") {
    // A .bin is opened through the cue sheet beside it, when there is one.
    sheet = image.substr(0, dot) + ".cue";
    struct stat st{};
    // With no cue sheet the .bin stands alone. lstat also reports a dangling link as present, so
    // such a link has to pass IsReadable and is not taken for a missing sheet.
    if (lstat(sheet.c_str(), &st) != 0) return true;
    if (!IsReadable(sheet)) return false;
  } else {
    return true;
  }
  for (const std::string& file : ImageDataFiles(sheet))
    if (!IsReadable(file)) return false;
  return true;
}

// The mixer's decoder by the name's extension, as Mix_LoadMUS would pick it;
// MUS_NONE leaves it to the file's first bytes.
Mix_MusicType MusicTypeOf(const std::string& path) {
  // The extension counts only when the dot is in the last path component. Case does not matter,
  // since it is lowered before the comparisons.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return MUS_NONE;
  const std::string ext = Lower(path.substr(dot + 1));
  if (ext == "wav") return MUS_WAV;
  if (ext == "mp3" || ext == "mp2" || ext == "mpa" || ext == "mpg" || ext == "mpeg") return MUS_MP3;
  if (ext == "ogg") return MUS_OGG;
  if (ext == "flac") return MUS_FLAC;
  return MUS_NONE;
}

// What the interpreter needs from an open device. Commands return kOk or an error code, and Status
// fills reply when it returns kOk. Set dereferences timeFormat in both implementations, so the
// arguments must come with it filled in. The interpreter destroys devices through this type, which
// is why the destructor is virtual.
class Device {
 public:
  virtual ~Device() = default;
  virtual uint32_t Play(const PlayArgs& a) = 0;
  virtual uint32_t Stop() = 0;
  virtual uint32_t Status(const StatusArgs& a, std::string& reply) = 0;
  virtual uint32_t Set(const SetArgs& a) = 0;
  virtual bool Playing() = 0;
};

// --- A sound file through the mixer's music stream ---------------------------

class FileDevice final : public Device, public sound::MusicUser {
 public:
  // Acquires the file, the sound output and the decoded music in that order, and gives back on
  // failure what it already holds. On success the new device owns both the music and its share of
  // the output.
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
    // SDL_TRUE passes ownership of f to rw. If rw cannot be made, f is still ours to close. The
    // final 1 in the load call makes the mixer close rw itself, also when loading fails, so the
    // error path below closes nothing.
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) std::fclose(f);
    Mix_Music* m = rw ? Mix_LoadMUSType_RW(rw, MusicTypeOf(path), 1) : nullptr;
    if (!m) {
      sound::ReleaseOutput();
      return kErrInvalidFile;
    }
    out.reset(new FileDevice(m));
    return kOk;
  }

  // The music is halted only if this device owns the stream; otherwise another device's sound
  // would be cut off. The output is released last, because the music is freed while the mixer is
  // still open.
  ~FileDevice() override {
    if (sound::MusicOwner() == this) {
      Mix_HaltMusic();
      sound::ReleaseMusic(this);
    }
    Mix_FreeMusic(music_);
    sound::ReleaseOutput();
  }

  // Mix_PlayingMusic speaks for the whole mixer, so without the ownership test a silent device
  // would report another device's sound as its own.
  bool Playing() override { return sound::MusicOwner() == this && Mix_PlayingMusic(); }

  uint32_t Play(const PlayArgs& a) override {
    // The mixer plays a file to its end, so a "to" position is refused, not ignored.
    if (a.to) return kErrUnsupportedFunction;
    double start = 0;
    if (a.from) {
      auto ms = ParseInteger(*a.from);
      if (!ms || *ms < 0) return kErrBadInteger;
      double len = Mix_MusicDuration(music_);
      // The mixer reports a negative duration when it does not know the length, and then the upper
      // bound is not checked. For a file of 2.5 s the limit is 2500: "from 2500" passes and "from
      // 2501" is out of range.
      if (len > 0 && *ms > std::lround(len * 1000)) return kErrOutOfRange;
      start = *ms / 1000.0;
    } else if (!Playing()) {
      start = resume_;
    } else {
      return kOk;  // already playing on
    }
    // Claiming comes before starting: MusicLost halts the mixer's music, so a former owner that
    // lost it after the start would silence the new sound.
    sound::ClaimMusic(this);
    // A fade of 0 ms is used merely because this call accepts a start position in seconds. From
    // the beginning the plain call does, and no seeking is asked of the decoder.
    int rc = start > 0 ? Mix_FadeInMusicPos(music_, 0, 0, start) : Mix_PlayMusic(music_, 0);
    if (rc != 0) {
      sound::ReleaseMusic(this);
      return kErrDriverInternal;
    }
    // Cleared only after a successful start, so the error return above does not reset the position
    // to resume from.
    resume_ = 0;
    return kOk;
  }

  uint32_t Stop() override {
    if (sound::MusicOwner() == this) {
      // The position has to be read before the halt, which discards it. A file that already ended
      // by itself gives 0, so the next "play" starts over. A second "stop" finds this device no
      // longer the owner and leaves resume_ as it was. The max covers decoders that report -1 for
      // an unknown position.
      resume_ = Playing() ? std::max(0.0, Mix_GetMusicPosition(music_)) : 0;
      Mix_HaltMusic();
      sound::ReleaseMusic(this);
    }
    return kOk;
  }

  void MusicLost() override {
    // Asks the mixer directly because Playing() also depends on whom MusicOwner() names at this
    // moment. The position is kept, so a later plain "play" goes on from here.
    resume_ = Mix_PlayingMusic() ? std::max(0.0, Mix_GetMusicPosition(music_)) : 0;
    Mix_HaltMusic();
  }

  uint32_t Status(const StatusArgs& a, std::string& reply) override {
    switch (a.item) {
      case StatusItem::Mode:
        reply = Playing() ? "playing" : "stopped";
        return kOk;
      case StatusItem::Position: {
        // While stopped, the answer is the place where a plain "play" would go on. Seconds become
        // whole milliseconds, so 1.2345 s or thereabouts is reported as a four-digit number, and
        // an unknown position as 0.
        double s = Playing() ? Mix_GetMusicPosition(music_) : resume_;
        reply = std::to_string(std::lround(std::max(0.0, s) * 1000));
        return kOk;
      }
      case StatusItem::Length:
        // An unknown duration is negative in the mixer and is reported as "0".
        reply = std::to_string(std::lround(std::max(0.0, Mix_MusicDuration(music_)) * 1000));
        return kOk;
      case StatusItem::MediaPresent:
      case StatusItem::Ready:
        reply = "true";
        return kOk;
      case StatusItem::TimeFormat:
        reply = "milliseconds";
        return kOk;
      default:
        return kErrUnrecognizedKeyword;
    }
  }

  uint32_t Set(const SetArgs& a) override {
    // Positions here are handled in milliseconds alone, so there is no format to store: asking for
    // that one succeeds and the others are refused.
    return *a.timeFormat == TimeFormat::Milliseconds ? kOk : kErrBadTimeFormat;
  }

 private:
  explicit FileDevice(Mix_Music* m) : music_(m) {}
  Mix_Music* music_;
  double resume_ = 0;  // seconds; where a plain "play" goes on
};

// --- An audio CD, read digitally and fed to the mixer -------------------------

class CdDevice final : public Device, public sound::MusicUser {
 public:
  // The source is the element if one was given, else the CDDevice setting, else libcdio's default
  // drive. An image that fails the check leaves p null and so gets the same error as a missing
  // drive.
  static uint32_t Open(const std::string& element, std::unique_ptr<Device>& out) {
    std::string source = Cp932ToUtf8(element);
    if (source.empty()) {
      auto setting = profile::GetString(kSettingsSection, kCdDeviceKey, "",
                                        HandoverPath(kSettingsFileName));
      source = Cp932ToUtf8(setting);
    }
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

  // Halt must come first: the audio callback reads sectors through cdio_, so it has to be unhooked
  // before the handle is destroyed. The output is returned only if the constructor obtained it.
  ~CdDevice() override {
    Halt();
    cdio_destroy(cdio_);
    if (audio_) sound::ReleaseOutput();
  }

  bool Playing() override { return cursor_.Playing(); }

  uint32_t Play(const PlayArgs& a) override {
    Refresh();
    if (!toc_.Valid()) return kErrDeviceNotReady;
    if (!audio_) return kErrHardware;
    // Without "to" the disc plays up to the lead-out.
    long from, to = toc_.leadout;
    if (a.from) {
      auto r = ParseCdPosition(toc_, *a.from, format_);
      if (auto* e = std::get_if<uint32_t>(&r)) return *e;
      from = std::get<long>(r);
    } else {
      from = cursor_.Position();
      // A plain "play" goes on from the cursor. When that stands at the lead-out, as after a disc
      // played through, or before the first track, play starts from the first track again.
      if (from >= toc_.leadout || from < toc_.tracks.front().lsn) from = toc_.tracks.front().lsn;
    }
    if (a.to) {
      auto r = ParseCdPosition(toc_, *a.to, format_);
      if (auto* e = std::get_if<uint32_t>(&r)) return *e;
      to = std::get<long>(r);
    }
    // Also catches a "from" at the lead-out and equal positions, which would leave nothing to
    // play.
    if (from >= to) return kErrOutOfRange;
    // The mixer has a single music hook, and another CdDevice clears it in its MusicLost. Claiming
    // first lets that happen before our own hook is set.
    sound::ClaimMusic(this);
    cursor_.Start(from, to);
    // The hook stays in place across repeated "play" commands; a new one then just moves the
    // cursor.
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
    cursor_.Stop();
    Unhook();
  }

  // Mode, media presence, readiness and time format are answered even without a disc, so they come
  // before the validity check. The items after it use the track table and need at least one track
  // in it.
  uint32_t Status(const StatusArgs& a, std::string& reply) override {
    Refresh();
    if (a.item == StatusItem::Mode) {
      reply = !toc_.Valid() ? "not ready" : Playing() ? "playing" : "stopped";
      return kOk;
    }
    if (a.item == StatusItem::MediaPresent || a.item == StatusItem::Ready) {
      reply = toc_.Valid() ? "true" : "false";
      return kOk;
    }
    if (a.item == StatusItem::TimeFormat) {
      reply = format_ == TimeFormat::Tmsf ? "tmsf" : format_ == TimeFormat::Msf ? "msf" : "milliseconds";
      return kOk;
    }
    if (!toc_.Valid()) return kErrDeviceNotReady;
    long pos = cursor_.Position();
    switch (a.item) {
      case StatusItem::CurrentTrack:
        reply = std::to_string(toc_.tracks[toc_.IndexAt(pos)].number);
        return kOk;
      case StatusItem::NumberOfTracks:
        reply = std::to_string(toc_.Count());
        return kOk;
      case StatusItem::Position:
        reply = FormatCdPosition(toc_, std::min(pos, toc_.leadout), format_);
        return kOk;
      case StatusItem::PositionTrack: {
        const CdTrack* t = toc_.Find(a.track);
        if (!t) return kErrOutOfRange;
        reply = FormatCdTrackStart(toc_, *t, format_);
        return kOk;
      }
      case StatusItem::Length:
        // Measured from the first track's start, not from sector 0. With the first track at 0 and
        // the lead-out at 4500 the length is 4500 sectors, one minute at 75 sectors a second.
        reply = FormatCdLength(toc_.leadout - toc_.tracks.front().lsn, format_);
        return kOk;
      case StatusItem::LengthTrack: {
        const CdTrack* t = toc_.Find(a.track);
        if (!t) return kErrOutOfRange;
        // Find returned a pointer into toc_.tracks, so the difference is the index EndOf expects:
        // the third entry gives 2.
        size_t i = size_t(t - toc_.tracks.data());
        reply = FormatCdLength(toc_.EndOf(i) - t->lsn, format_);
        return kOk;
      }
      default:
        return kErrUnrecognizedKeyword;
    }
  }

  uint32_t Set(const SetArgs& a) override {
    // Applies both to the positions a later "play" parses and to those "status" prints.
    format_ = *a.timeFormat;
    return kOk;
  }

 private:
  explicit CdDevice(CdIo_t* p) : cdio_(p) {
    ReadToc();
    // Without a sound output the disc can still be looked at; play says why
    // it cannot sound.
    audio_ = sound::AcquireOutput();
    // The lambda captures this, so the device must stay at its address; it lives behind a
    // unique_ptr and is not moved.
    reader_ = [this](long lsn, int count, uint8_t* out) {
      return cdio_read_audio_sectors(cdio_, out, lsn_t(lsn), uint32_t(count)) == DRIVER_OP_SUCCESS;
    };
  }

  // Called by the mixer on its audio thread, not under the command lock. It must not take that
  // lock, since a "play" with wait holds it while the sound runs.
  static void SDLCALL Feed(void* self, Uint8* stream, int len) {
    auto* d = static_cast<CdDevice*>(self);
    d->cursor_.Fill(d->toc_, d->reader_, stream, len);
  }

  void ReadToc() {
    toc_ = CdToc{};
    track_t first = cdio_get_first_track_num(cdio_);
    track_t n = cdio_get_num_tracks(cdio_);
    if (first == CDIO_INVALID_TRACK || n == CDIO_INVALID_TRACK || n == 0) return;
    // With first 1 and n 3 this visits tracks 1 to 3. The counter is an int because track_t is an
    // 8-bit type.
    for (int t = first; t < first + n; ++t) {
      lsn_t lsn = cdio_get_track_lsn(cdio_, track_t(t));
      if (lsn == CDIO_INVALID_LSN) return;
      toc_.tracks.push_back({t, long(lsn), cdio_get_track_format(cdio_, track_t(t)) == TRACK_FORMAT_AUDIO});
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
    // Feed passes toc_ to the cursor on the audio thread, so the table is left alone during play.
    // A changed disc is noticed by a later command, once play has ended.
    if (Playing()) return;
    // Without a valid table each call tries again, so a disc inserted after "open" is found. Only
    // 1 means changed; other results, errors included, keep the table.
    if (!toc_.Valid() || cdio_get_media_changed(cdio_) == 1) ReadToc();
  }

  void Unhook() {
    if (hooked_) {
      Mix_HookMusic(nullptr, nullptr);
      hooked_ = false;
    }
  }

  // The hook is touched only by the stream's owner, as it may by now belong to another CD device;
  // a device that lost the stream was unhooked in MusicLost.
  void Halt() {
    cursor_.Stop();
    if (sound::MusicOwner() == this) {
      Unhook();
      sound::ReleaseMusic(this);
    }
  }

  CdIo_t* cdio_;
  CdToc toc_;
  CdCursor cursor_;
  SectorReader reader_;
  TimeFormat format_ = TimeFormat::Msf;
  bool audio_ = false;
  bool hooked_ = false;
};

// --- The interpreter ----------------------------------------------------------

enum class Kind { Cd, File };

std::optional<Kind> KindOfType(std::string_view type) {
  if (Same(type, "cdaudio")) return Kind::Cd;
  if (Same(type, "mpegvideo")) return Kind::File;
  return std::nullopt;
}

// Device type for a file named without "type".
std::variant<Kind, uint32_t> KindOfElement(std::string_view name) {
  // Both separators count, so a dot in a folder's name is no extension. A name without an
  // extension is an invalid device name, while "song.xyz" yields the extension error.
  size_t dot = name.rfind('.');
  size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return kErrInvalidDeviceName;
  std::string ext = Lower(name.substr(dot + 1));
  for (const char* e : {"mp3", "mp2", "mpa", "mpg", "mpeg", "wav", "ogg", "flac"})
    if (ext == e) return Kind::File;
  if (ext == "cda") return Kind::Cd;
  return kErrExtensionNotFound;
}

// Keeps the open devices under their lower-case alias or name. It has no lock of its own; callers
// hold mu.
class Interpreter {
 public:
  uint32_t Run(std::string_view command, std::string& reply) {
    auto words = Tokenize(command);
    if (!words) return kErrNoClosingQuote;
    if (words->empty()) return kErrMissingCommandString;
    std::string verb = Lower((*words)[0]);
    std::vector<std::string> rest(words->begin() + 1, words->end());
    if (verb == "open") return Open(rest);
    // The verb is judged before the device name: an unknown verb alone gives the
    // unrecognized-command error, "play" alone the missing-name error. A new verb has to be added
    // here as well as handled below.
    if (verb != "close" && verb != "play" && verb != "stop" && verb != "status" && verb != "set")
      return kErrUnrecognizedCommand;
    if (rest.empty() || rest[0].empty()) return kErrMissingDeviceName;
    std::string name = Lower(rest[0]);
    std::vector<std::string> args(rest.begin() + 1, rest.end());
    // Open refuses "all" as a key, so this cannot hide a device of that name.
    if (verb == "close" && name == "all") {
      auto p = ParseSimple(args);
      if (auto* e = std::get_if<uint32_t>(&p)) return *e;
      devices_.clear();
      return kOk;
    }
    auto it = devices_.find(name);
    if (it == devices_.end()) return kErrInvalidDeviceName;
    Device& d = *it->second;
    if (verb == "close") {
      // The arguments are parsed before anything is done, so a faulty "close" leaves the device
      // open.
      auto p = ParseSimple(args);
      if (auto* e = std::get_if<uint32_t>(&p)) return *e;
      devices_.erase(it);
      return kOk;
    }
    if (verb == "stop") {
      auto p = ParseSimple(args);
      if (auto* e = std::get_if<uint32_t>(&p)) return *e;
      return d.Stop();
    }
    if (verb == "set") {
      auto p = ParseSet(args);
      if (auto* e = std::get_if<uint32_t>(&p)) return *e;
      return d.Set(std::get<SetArgs>(p));
    }
    if (verb == "status") {
      auto p = ParseStatus(args);
      if (auto* e = std::get_if<uint32_t>(&p)) return *e;
      return d.Status(std::get<StatusArgs>(p), reply);
    }
    auto p = ParsePlay(args);
    if (auto* e = std::get_if<uint32_t>(&p)) return *e;
    const PlayArgs& pa = std::get<PlayArgs>(p);
    uint32_t rc = d.Play(pa);
    // The wait runs with the command lock held, so commands from other threads are held up until
    // the sound ends.
    if (rc == kOk && pa.flags.wait)
      while (d.Playing()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return rc;
  }

  void CloseAll() { devices_.clear(); }

 private:
  uint32_t Open(const std::vector<std::string>& words) {
    auto p = ParseOpen(words);
    if (auto* e = std::get_if<uint32_t>(&p)) return *e;
    const OpenArgs& a = std::get<OpenArgs>(p);
    Kind kind;
    std::string element;  // empty: the device itself, no file
    if (!a.type.empty()) {
      auto k = KindOfType(a.type);
      if (!k) return kErrInvalidDeviceName;
      kind = *k;
      // A name equal to the type means the device itself, so the element stays empty. With type
      // cdaudio and another name, that name is the drive or image to open.
      if (!Same(a.name, a.type)) element = a.name;
    } else if (auto k = KindOfType(a.name)) {
      kind = *k;
    } else {
      auto r = KindOfElement(a.name);
      if (auto* e = std::get_if<uint32_t>(&r)) return *e;
      kind = std::get<Kind>(r);
      element = a.name;
    }
    if (kind == Kind::File && element.empty()) return kErrUnsupportedFunction;
    // The same lowering is applied in Run's lookup, so names match whatever their case. The key is
    // checked before the device is opened, so a duplicate costs no resources.
    std::string key = Lower(a.alias.empty() ? a.name : a.alias);
    if (key == "all") return kErrInvalidDeviceName;
    if (devices_.count(key)) return a.alias.empty() ? kErrDeviceOpen : kErrDuplicateAlias;
    std::unique_ptr<Device> d;
    uint32_t rc = kind == Kind::Cd ? CdDevice::Open(element, d) : FileDevice::Open(element, d);
    if (rc == kOk) devices_[key] = std::move(d);
    return rc;
  }

  std::map<std::string, std::unique_ptr<Device>> devices_;
};

// Guards the interpreter with its devices and the observer. It is not recursive, so code running
// under it must not call the functions below.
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
  MciObserver seen;
  {
    std::lock_guard lock(mu);
    rc = Instance().Run(cmd, text);
    if (rc == kOk && reply && replySize > 0) {
      // The terminating NUL counts: "playing" needs 8 bytes. With fewer, the result is an overflow
      // error and reply is left untouched.
      if (text.size() + 1 > replySize) {
        rc = kErrParamOverflow;
      } else {
        std::memcpy(reply, text.c_str(), text.size() + 1);
      }
    }
    // Copied under the lock but called after it is released, so an observer may itself send
    // commands or replace the observer without deadlock. It is given a view of the caller's
    // command, valid just for that call.
    seen = observer;
  }
  if (seen) seen(cmd, rc);
  return rc;
}

bool MciGetErrorString(uint32_t code, char* text, size_t size) {
  const char* t = ErrorText(code);
  if (!t || !text || size == 0) return false;
  // Longer text is cut to fit: a size of 8 keeps 7 characters and the NUL.
  size_t n = std::min(std::strlen(t), size - 1);
  std::memcpy(text, t, n);
  text[n] = '\0';
  return true;
}

// A command that has already copied the former observer may still call it after this returns.
void MciSetObserver(MciObserver o) {
  std::lock_guard lock(mu);
  observer = std::move(o);
}

void MciCloseAll() {
  std::lock_guard lock(mu);
  Instance().CloseAll();
}

}  // namespace nv
