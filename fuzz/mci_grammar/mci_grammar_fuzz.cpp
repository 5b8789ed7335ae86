// libFuzzer target: command strings through the tokenizer and the argument
// parsers, and their positions through the disc-time arithmetic. Beyond not
// crashing (UBSan catches overflow): every error code has its text; what a
// parser returns, written back in a canonical form, parses to the same
// arguments and writes the same again; a position accepted lies on the
// disc and survives being written in its format and read back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/mci_cd.h"
#include "platform/mci_grammar.h"

using namespace nv::mci;

namespace {

// A word as the tokenizer reads it back: quoted when empty, holding a blank
// or starting with a quote (a word from Tokenize never holds both a quote
// and a blank).
std::string Word(const std::string& w) {
  bool quote = w.empty() || w[0] == '"';
  for (char c : w) quote = quote || c == ' ' || c == '\t' || c == '\r' || c == '\n';
  return quote ? "\"" + w + "\"" : w;
}

std::string Flags(const Flags& f) {
  return std::string(f.wait ? " wait" : "") + (f.notify ? " notify" : "");
}

const char* FormatName(TimeFormat f) {
  return f == TimeFormat::Tmsf ? "tmsf" : f == TimeFormat::Msf ? "msf" : "milliseconds";
}

std::string Canonical(const OpenArgs& a) {
  std::string s = Word(a.name);
  if (!a.type.empty()) s += " type " + Word(a.type);
  if (!a.alias.empty()) s += " alias " + Word(a.alias);
  if (a.shareable) s += " shareable";
  return s + Flags(a.flags);
}
std::string Canonical(const PlayArgs& a) {
  std::string s;
  if (a.from) s += " from " + Word(*a.from);
  if (a.to) s += " to " + Word(*a.to);
  return s + Flags(a.flags);
}
std::string Canonical(const StatusArgs& a) {
  static const char* const names[] = {"mode", "position", "position track", "length",
                                      "length track", "current track", "number of tracks",
                                      "media present", "ready", "time format"};
  std::string s = std::string(" ") + names[int(a.item)];
  if (a.item == StatusItem::PositionTrack || a.item == StatusItem::LengthTrack)
    s += " " + std::to_string(a.track);
  return s + Flags(a.flags);
}
std::string Canonical(const SetArgs& a) {
  return std::string(" time format ") + FormatName(*a.timeFormat) + Flags(a.flags);
}
std::string Canonical(const SimpleArgs& a) { return Flags(a.flags); }

// The words after the verb and device of a canonical "verb device ..." text.
std::vector<std::string> Args(const std::string& text) {
  auto w = Tokenize(text);
  CHECK(w.has_value());
  return *w;
}

template <class T, class Parse>
void Stable(const std::vector<std::string>& args, Parse parse) {
  auto first = parse(args);
  if (auto* code = std::get_if<uint32_t>(&first)) {
    CHECK(*code != kOk && ErrorText(*code) != nullptr);
    return;
  }
  const std::string once = Canonical(std::get<T>(first));
  auto again = parse(Args(once));
  CHECK(std::holds_alternative<T>(again));
  CHECK(Canonical(std::get<T>(again)) == once);
}

// A small disc: a data track between audio ones, and one late track.
const CdToc& Disc() {
  static const CdToc toc = [] {
    CdToc t;
    t.tracks = {{1, 0, true}, {2, 150, true}, {3, 4500, false}, {9, 9000, true}};
    t.leadout = 333000;
    return t;
  }();
  return toc;
}

void Position(const std::string& text) {
  const CdToc& toc = Disc();
  for (TimeFormat f : {TimeFormat::Tmsf, TimeFormat::Msf, TimeFormat::Milliseconds}) {
    auto r = ParseCdPosition(toc, text, f);
    if (auto* code = std::get_if<uint32_t>(&r)) {
      CHECK(ErrorText(*code) != nullptr);
      continue;
    }
    const long lsn = std::get<long>(r);
    CHECK(lsn >= toc.tracks.front().lsn && lsn <= toc.leadout);
    const std::string written = FormatCdPosition(toc, lsn, f);
    auto back = ParseCdPosition(toc, written, f);
    CHECK(std::holds_alternative<long>(back));
    // Milliseconds are written rounded down and may come back a sector early.
    const long diff = lsn - std::get<long>(back);
    CHECK(f == TimeFormat::Milliseconds ? (diff == 0 || diff == 1) : diff == 0);
  }
  if (auto t = ParseTmsf(text)) {
    auto again = ParseTmsf(FormatTmsf(t->track, t->frames));
    CHECK(again && again->track == t->track && again->frames == t->frames);
  }
  if (auto m = ParseMsf(text)) CHECK(ParseMsf(FormatMsf(*m)) == m);
  if (auto n = ParseInteger(text)) CHECK(ParseInteger(std::to_string(*n)) == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string command(reinterpret_cast<const char*>(data), size);
  auto words = Tokenize(command);
  if (!words) return 0;
  for (const std::string& w : *words) {
    auto again = Tokenize(Word(w));
    CHECK(again && again->size() == 1 && again->front() == w);
  }
  if (words->size() < 2) return 0;
  const std::string& verb = (*words)[0];
  std::vector<std::string> rest(words->begin() + 2, words->end());
  if (Same(verb, "open")) {
    std::vector<std::string> open(words->begin() + 1, words->end());
    Stable<OpenArgs>(open, ParseOpen);
  } else if (Same(verb, "play")) {
    Stable<PlayArgs>(rest, ParsePlay);
    auto p = ParsePlay(rest);
    if (auto* a = std::get_if<PlayArgs>(&p)) {
      if (a->from) Position(*a->from);
      if (a->to) Position(*a->to);
    }
  } else if (Same(verb, "status")) {
    Stable<StatusArgs>(rest, ParseStatus);
  } else if (Same(verb, "set")) {
    Stable<SetArgs>(rest, ParseSet);
  } else {
    Stable<SimpleArgs>(rest, ParseSimple);
  }
  for (const std::string& w : rest) Position(w);
  return 0;
}
