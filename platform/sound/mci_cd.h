#pragma once
// Audio-CD logic without a drive or a sound card: the table of contents,
// positions on it, and the play cursor that the audio callback advances
// sector by sector.
#include "platform/sound/mci_grammar.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <variant>
#include <vector>

namespace nv::mci {

inline constexpr int kSectorBytes = 2352;  // 588 stereo 16-bit frames

struct CdTrack {
  int number = 0;
  long lsn = 0;  // first sector
  bool audio = true;
};

struct CdToc {
  std::vector<CdTrack> tracks;  // in disc order
  long leadout = 0;             // first sector after the last track
  bool Valid() const { return !tracks.empty() && leadout > tracks.front().lsn; }
  int Count() const { return int(tracks.size()); }
  const CdTrack* Find(long number) const;
  long EndOf(size_t index) const;  // first sector after track tracks[index]
  // Index of the track holding lsn; before the first track the first, at the
  // lead-out and after it the last.
  size_t IndexAt(long lsn) const;
};

// A position given to "play from" in TMSF: a sector, or an error code.
std::variant<long, uint32_t> ParseCdPosition(const CdToc& toc, std::string_view text);

// Reads count sectors from lsn into out; false on a read failure.
using SectorReader = std::function<bool(long lsn, int count, uint8_t* out)>;

// What plays: sectors [next, end), skipping data tracks. Shared between the
// command thread and the audio callback, so every member locks.
class CdCursor {
 public:
  void Start(long from, long to);
  // Stops; the position stays where playback had got to.
  void Stop();
  bool Playing() const;
  long Position() const;  // next sector to be read
  // Fills len bytes with the next PCM (silence past the end or on a read
  // failure, which also stops playback).
  void Fill(const CdToc& toc, const SectorReader& read, uint8_t* out, int len);
  void Reset(long position);

 private:
  mutable std::mutex m_;
  bool playing_ = false;
  long next_ = 0, end_ = 0;
  std::vector<uint8_t> carry_;  // read but not yet handed out
  size_t carryPos_ = 0;
};

}  // namespace nv::mci
