// libFuzzer target: command strings through the tokenizer and the argument
// parsers, and their positions through the disc-time arithmetic. Beyond not
// crashing (UBSan catches overflow): every error code has its text; what a
// parser returns, written back in a canonical form, parses to the same
// arguments and writes the same again; a position accepted lies on the
// disc and survives being written in TMSF and read back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/sound/mci_cd.h"
#include "platform/sound/mci_grammar.h"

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

std::string Canonical(const OpenArgs& a) {
  std::string s = Word(a.name);
  if (!a.type.empty()) s += " type " + Word(a.type);
  if (!a.alias.empty()) s += " alias " + Word(a.alias);
  return s;
}
std::string Canonical(const PlayArgs& a) { return a.from ? " from " + Word(*a.from) : ""; }
std::string Canonical(const StatusArgs& a) {
  static const char* const names[] = {"mode", "current track", "number of tracks", "position track"};
  std::string s = std::string(" ") + names[int(a.item)];
  if (a.item == StatusItem::PositionTrack) s += " " + std::to_string(a.track);
  return s;
}

// The words after the verb and device of a canonical "verb device ..." text.
std::vector<std::string> Args(const std::string& text) {
  auto w = Tokenize(text);
  CHECK(w.has_value());
  return *w;
}

void Refused(uint32_t code) { CHECK(code != kOk && ErrorText(code) != nullptr); }

template <class T, class Parse>
void Stable(const std::vector<std::string>& args, Parse parse) {
  auto first = parse(args);
  if (auto* code = std::get_if<uint32_t>(&first)) return Refused(*code);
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
  auto r = ParseCdPosition(toc, text);
  if (auto* code = std::get_if<uint32_t>(&r)) {
    CHECK(ErrorText(*code) != nullptr);
  } else {
    const long lsn = std::get<long>(r);
    CHECK(lsn >= toc.tracks.front().lsn && lsn <= toc.leadout);
    const CdTrack& t = toc.tracks[toc.IndexAt(lsn)];
    auto back = ParseCdPosition(toc, FormatTmsf(t.number, lsn - t.lsn));
    CHECK(std::holds_alternative<long>(back) && std::get<long>(back) == lsn);
  }
  if (auto t = ParseTmsf(text)) {
    auto again = ParseTmsf(FormatTmsf(t->track, t->frames));
    CHECK(again && again->track == t->track && again->frames == t->frames);
  }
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
    if (auto* a = std::get_if<PlayArgs>(&p); a && a->from) Position(*a->from);
  } else if (Same(verb, "status")) {
    Stable<StatusArgs>(rest, ParseStatus);
  } else if (Same(verb, "set")) {
    // One form only, in any case.
    const bool tmsf = rest.size() == 3 && Same(rest[0], "time") && Same(rest[1], "format") &&
                      Same(rest[2], "tmsf");
    const uint32_t code = ParseSet(rest);
    CHECK((code == kOk) == tmsf);
    if (code != kOk) Refused(code);
  } else if (const uint32_t code = ParseNothingMore(rest)) {
    Refused(code);
  }
  for (const std::string& w : rest) Position(w);
  return 0;
}
