/*
 * Works out where a disc position lies and feeds the sound of a sector range to the audio
 * callback. The command side sets the range with Start; Fill then moves next_ forward, holding the
 * lock for the whole call, sector reads included. Stop therefore waits until a running Fill is
 * done.
 */
#include "platform/sound/mci_cd.h"

#include <algorithm>
#include <cstring>

namespace nv::mci {

const CdTrack* CdToc::Find(long number) const {
  for (const CdTrack& t : tracks)
    if (t.number == number) return &t;
  return nullptr;
}

long CdToc::EndOf(size_t index) const {
  return index + 1 < tracks.size() ? tracks[index + 1].lsn : leadout;
}

// Tracks must be in disc order: with starts 0, 1000 and 2000, sector 1500 gives index 1.
size_t CdToc::IndexAt(long lsn) const {
  size_t i = 0;
  while (i + 1 < tracks.size() && lsn >= tracks[i + 1].lsn) ++i;
  return i;
}

std::variant<long, uint32_t> ParseCdPosition(const CdToc& toc, std::string_view text) {
  auto p = ParseTmsf(text);
  if (!p) return kErrBadInteger;
  const CdTrack* t = toc.Find(p->track);
  if (!t) return kErrOutOfRange;
  const long lsn = t->lsn + p->frames;
  // Offsets past the track's own end run into the next track; the lead-out itself is let through.
  if (lsn > toc.leadout) return kErrOutOfRange;
  return lsn;
}

void CdCursor::Start(long from, long to) {
  std::lock_guard lock(m_);
  next_ = from;
  end_ = to;
  carry_.clear();
  carryPos_ = 0;
  playing_ = from < to;
}

void CdCursor::Stop() {
  std::lock_guard lock(m_);
  playing_ = false;
}

void CdCursor::Reset(long position) {
  std::lock_guard lock(m_);
  playing_ = false;
  next_ = end_ = position;
  carry_.clear();
  carryPos_ = 0;
}

bool CdCursor::Playing() const {
  std::lock_guard lock(m_);
  return playing_;
}

long CdCursor::Position() const {
  std::lock_guard lock(m_);
  return next_;
}

void CdCursor::Fill(const CdToc& toc, const SectorReader& read, uint8_t* out, int len) {
  std::lock_guard lock(m_);
  int done = 0;
  while (done < len && playing_) {
    if (carryPos_ < carry_.size()) {
      size_t n = std::min(carry_.size() - carryPos_, size_t(len - done));
      std::memcpy(out + done, carry_.data() + carryPos_, n);
      carryPos_ += n;
      done += int(n);
      continue;
    }
    if (next_ >= end_) {
      playing_ = false;
      break;
    }
    size_t ti = toc.IndexAt(next_);
    if (!toc.tracks[ti].audio) {  // data is not sound: go on after it
      next_ = toc.EndOf(ti);
      continue;
    }
    // Read up to a few sectors at a time, never across a track's end.
    long count = std::min({8L, end_ - next_, toc.EndOf(ti) - next_});
    // Eight sectors are 18816 bytes; a callback asking for 4096 is served from carry_ four times,
    // and the last 2432 bytes begin the fifth.
    carry_.resize(size_t(count) * kSectorBytes);
    carryPos_ = 0;
    if (!read(next_, int(count), carry_.data())) {
      carry_.clear();
      playing_ = false;
      break;
    }
    next_ += count;
  }
  // The mixer plays the whole buffer, so what was not filled must be silence.
  if (done < len) std::memset(out + done, 0, size_t(len - done));
}

}  // namespace nv::mci
