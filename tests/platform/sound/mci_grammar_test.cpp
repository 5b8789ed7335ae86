// The command language: what the interpreter accepts and the codes it gives
// for everything else, MciCommand / MciQuery / MciPlay on top of it, and
// which kind a music file is. Nothing here reaches a device that sounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/music/bgm.h"
#include "launcher/music/bgm_services.h"
#include "platform/sound/mci.h"
#include "platform/sound/mci_cd.h"

using namespace nv;
using namespace nv::launcher;

namespace {

// Runs sample commands, argument lists and disc times through the sound layer and compares the
// codes, texts and values that come back. Whole commands go in through MciSendString, while the
// Parse functions are called directly with the words that follow a device name, so each layer's
// refusals can be told apart. The launcher's calls are then checked by the text they send and by
// how they pass a failure on. The observer and the service table are shared by the whole program,
// so a test that sets one has to clear it before the next test runs.
struct Case {
  const char* command;
  uint32_t code;
};

// Sent commands, as the interpreter saw them.
struct Tap {
  // Owned copies: the observer is handed only a string_view, which need not outlive the call.
  std::vector<std::string> sent;
  Tap() {
    // The observer captures this, so a Tap must stay where it was built for as long as it is
    // installed.
    MciSetObserver([this](std::string_view c, uint32_t) { sent.emplace_back(c); });
  }
  // Without this, a later command would append to a vector that no longer exists.
  ~Tap() { MciSetObserver(nullptr); }
};

}  // namespace

TEST(MciGrammar, ErrorsAreCodesNeverCrashes) {
  // The table also fixes which fault wins. "close all now" answers for the unknown device, not for
  // the extra word, so the device is looked up before its arguments are judged. For open it is the
  // other way round: an alias without a name is reported although the file does not exist either.
  const Case cases[] = {
      {"", mci::kErrMissingCommandString},
      {"   \t ", mci::kErrMissingCommandString},
      {"dance cdaudio", mci::kErrUnrecognizedCommand},
      {"play", mci::kErrMissingDeviceName},
      {"status", mci::kErrMissingDeviceName},
      {"open", mci::kErrMissingDeviceName},
      {"open \"", mci::kErrNoClosingQuote},
      {"open \"/no/such/file.mp3\" type MPEGVideo alias", mci::kErrMissingStringArgument},
      {"open \"/no/such/file.mp3\" type MPEGVideo Alias MP3Play", mci::kErrFileNotFound},
      {"open \"/no/such/file.mp3\" type waveaudio alias x", mci::kErrInvalidDeviceName},
      // A file is opened by its type only, never by its extension.
      {"open \"/no/such/file.xyz\" alias x", mci::kErrInvalidDeviceName},
      {"open \"/no/such/file.mp3\" alias x", mci::kErrInvalidDeviceName},
      {"open \"/no/such/file.mp3\" type cdaudio alias x", mci::kErrInvalidDeviceName},
      {"open nosuchdevice", mci::kErrInvalidDeviceName},
      {"open mpegvideo", mci::kErrInvalidDeviceName},
      {"open cdaudio sideways", mci::kErrUnrecognizedKeyword},
      {"open cdaudio shareable", mci::kErrUnrecognizedKeyword},
      {"open cdaudio wait", mci::kErrUnrecognizedKeyword},
      {"open cdaudio type cdaudio type cdaudio", mci::kErrDuplicateFlags},
      {"play nosuchdevice", mci::kErrInvalidDeviceName},
      {"PLAY MP3Play from 0", mci::kErrInvalidDeviceName},
      {"stop MP3Play", mci::kErrInvalidDeviceName},
      {"close MP3Play", mci::kErrInvalidDeviceName},
      {"status cdaudio mode", mci::kErrInvalidDeviceName},
      {"close all", mci::kErrInvalidDeviceName},  // no device has that name
      {"close all now", mci::kErrInvalidDeviceName},
  };
  for (const Case& c : cases) {
    // Filled afresh for each command, so a write by one case cannot hide behind another.
    char reply[64] = "untouched";
    EXPECT_EQ(MciSendString(c.command, reply, sizeof reply), c.code) << c.command;
    if (c.code != 0) {
      EXPECT_STREQ(reply, "untouched") << c.command;
    }
  }
  EXPECT_EQ(MciSendString(nullptr, nullptr, 0), mci::kErrMissingCommandString);
}

TEST(MciGrammar, ArgumentFormsOfEachCommand) {
  using namespace mci;
  // The parser answers with either the arguments or an error code. Taking a vector by value lets
  // the cases below pass plain brace lists.
  auto status = [](std::vector<std::string> w) { return ParseStatus(w); };
  // std::get throws if the parser gave a code instead, so an unexpected refusal fails the test
  // rather than comparing a made-up item.
  auto item = [&](std::vector<std::string> w) { return std::get<StatusArgs>(status(w)); };
  EXPECT_EQ(item({"MODE"}).item, StatusItem::Mode);
  EXPECT_EQ(item({"current", "Track"}).item, StatusItem::CurrentTrack);
  EXPECT_EQ(item({"number", "of", "tracks"}).item, StatusItem::NumberOfTracks);
  // The parser checks only that the track is an integer; it does not judge whether such a track
  // can exist.
  EXPECT_EQ(item({"position", "track", "-3"}).track, -3);
  EXPECT_EQ(item({"position", "track", "12"}).item, StatusItem::PositionTrack);
  EXPECT_EQ(std::get<uint32_t>(status({"position", "track", "12", "wait"})),
            kErrUnrecognizedKeyword);
  EXPECT_EQ(std::get<uint32_t>(status({})), kErrMissingParameter);
  // A missing number is a missing parameter, but a keyword phrase broken off, as in "number of"
  // below, is an unrecognized keyword.
  EXPECT_EQ(std::get<uint32_t>(status({"position", "track"})), kErrMissingParameter);
  EXPECT_EQ(std::get<uint32_t>(status({"position", "track", "x3"})), kErrBadInteger);
  EXPECT_EQ(std::get<uint32_t>(status({"number", "of"})), kErrUnrecognizedKeyword);
  EXPECT_EQ(std::get<uint32_t>(status({"mode", "please"})), kErrUnrecognizedKeyword);
  // These are refused just as unknown words are. "position" alone belongs here, while "position
  // track" gets as far as asking for its number.
  for (std::vector<std::string> unsent : {std::vector<std::string>{"position"},
                                          {"length"},
                                          {"length", "track", "2"},
                                          {"media", "present"},
                                          {"ready"},
                                          {"time", "format"},
                                          {"mode", "notify"}})
    EXPECT_EQ(std::get<uint32_t>(status(unsent)), kErrUnrecognizedKeyword) << unsent[0];

  auto play = [](std::vector<std::string> w) { return ParsePlay(w); };
  // The start stays as text, because its meaning depends on the device: milliseconds for a file,
  // track and time for a disc.
  EXPECT_EQ(*std::get<PlayArgs>(play({"FROM", "03:00:00:00"})).from, "03:00:00:00");
  EXPECT_FALSE(std::get<PlayArgs>(play({})).from);
  EXPECT_EQ(std::get<uint32_t>(play({"from"})), kErrMissingParameter);
  EXPECT_EQ(std::get<uint32_t>(play({"from", "1", "from", "2"})), kErrDuplicateFlags);
  EXPECT_EQ(std::get<uint32_t>(play({"backwards"})), kErrUnrecognizedKeyword);
  // "to" is refused even after a valid "from", although MciPlay is able to write it.
  EXPECT_EQ(std::get<uint32_t>(play({"from", "1", "to", "2"})), kErrUnrecognizedKeyword);
  EXPECT_EQ(std::get<uint32_t>(play({"to", "2"})), kErrUnrecognizedKeyword);
  EXPECT_EQ(std::get<uint32_t>(play({"wait"})), kErrUnrecognizedKeyword);

  EXPECT_EQ(ParseSet({"time", "format", "TMSF"}), kOk);
  // Real time formats and invented ones get the same code; tmsf, in either case of letters, is the
  // one taken here.
  EXPECT_EQ(ParseSet({"Time", "Format", "ms"}), kErrBadTimeFormat);
  EXPECT_EQ(ParseSet({"time", "format", "msf"}), kErrBadTimeFormat);
  EXPECT_EQ(ParseSet({"time", "format", "milliseconds"}), kErrBadTimeFormat);
  EXPECT_EQ(ParseSet({"time", "format", "furlongs"}), kErrBadTimeFormat);
  EXPECT_EQ(ParseSet({"time", "format"}), kErrMissingParameter);
  EXPECT_EQ(ParseSet({}), kErrMissingParameter);
  EXPECT_EQ(ParseSet({"time", "format", "tmsf", "time", "format", "tmsf"}), kErrDuplicateFlags);
  EXPECT_EQ(ParseSet({"door", "open"}), kErrUnrecognizedKeyword);
  EXPECT_EQ(ParseSet({"time", "format", "tmsf", "wait"}), kErrUnrecognizedKeyword);

  EXPECT_EQ(ParseNothingMore({}), kOk);
  EXPECT_EQ(ParseNothingMore({"wait"}), kErrUnrecognizedKeyword);

  // A file's "from" in milliseconds, and the track of "position track N".
  EXPECT_EQ(ParseInteger("0"), 0);
  EXPECT_EQ(ParseInteger("-3"), -3);
  EXPECT_EQ(ParseInteger("+12"), 12);
  // Eighteen digits still pass. The limit is on length, so the nineteen-digit value below is
  // refused although 64 bits could hold it.
  EXPECT_EQ(ParseInteger("999999999999999999"), 999999999999999999L);
  for (const char* bad : {"", "-", "+", "1.5", "12a", "1000000000000000000"})
    EXPECT_FALSE(ParseInteger(bad)) << bad;  // the last: longer than any number taken

  // Quotes keep the blank inside the name. Keywords match in any case, but the values keep the
  // spelling they were given.
  auto open = std::get<OpenArgs>(
      ParseOpen(Tokenize("\"C:/a b/ソ表.mp3\" type MPEGVideo Alias MP3Play").value()));
  EXPECT_EQ(open.name, "C:/a b/ソ表.mp3");
  EXPECT_EQ(open.type, "MPEGVideo");
  EXPECT_EQ(open.alias, "MP3Play");
}

TEST(MciGrammar, DiscTimes) {
  using namespace mci;
  EXPECT_EQ(FormatTmsf(3, 0), "03:00:00:00");
  // With 75 frames to a second, 75 * 61 + 5 is 61 seconds and 5 frames, written 01:01:05 after the
  // track.
  EXPECT_EQ(FormatTmsf(12, 75 * 61 + 5), "12:01:01:05");
  auto t = ParseTmsf("03:00:00:00");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->track, 3);
  EXPECT_EQ(t->frames, 0);
  // Fields left out at the end count as zero, so "2:1" is one minute into track 2: 60 seconds of
  // 75 frames.
  EXPECT_EQ(ParseTmsf("2:1")->frames, 75 * 60);
  EXPECT_EQ(ParseTmsf("2")->track, 2);
  // The largest value each field can hold: 5999 seconds and 74 frames, 449999 frames in all.
  EXPECT_EQ(ParseTmsf("99:99:59:74")->frames, (99L * 60 + 59) * 75 + 74);
  // Track 0, 60 seconds, 75 frames, empty fields, a fifth field and more than two digits are each
  // refused. "Error:282" has the form MciQuery returns on failure, so a failed answer passed back
  // as a position is not mistaken for one.
  for (const char* bad : {"", "0", "1:2:60:0", "1:2:3:75", "1::2", "a", "1:2:3:4:5", "Error:282",
                          "100", "1:100", "0001", "1:"})
    EXPECT_FALSE(ParseTmsf(bad)) << bad;

  CdToc toc;
  // Each entry holds a track number, its first sector and whether it is audio. IndexAt gives a
  // place in this list, not a track number: sector 160 lies in 150 to 299, hence index 1.
  toc.tracks = {{1, 0, true}, {2, 150, true}, {3, 300, true}};
  toc.leadout = 450;
  EXPECT_EQ(toc.IndexAt(0), 0u);
  EXPECT_EQ(toc.IndexAt(160), 1u);
  EXPECT_EQ(toc.IndexAt(450), 2u);  // lead-out counts as the last track
  const struct {
    const char* from;
    // The variant compares which kind it holds before the value, so a sector can never pass for an
    // error code with the same number.
    std::variant<long, uint32_t> want;
  } positions[] = {
      {"02:00:00:00", 150L},
      {"2", 150L},
      {"02:00:00:10", 160L},
      {"03:00:02:00", 450L},  // the lead-out, which play refuses as a start
      {"03:00:02:01", kErrOutOfRange},
      {"04:00:00:00", kErrOutOfRange},
      {"03:01:00:00", kErrOutOfRange},
      {"Error:282", kErrBadInteger},
  };
  // A position is the track's first sector plus its frames. "03:00:02:00" gives 300 + 2 * 75 =
  // 450, exactly the lead-out and still accepted; one frame more is out of range, as is
  // "03:01:00:00" at 300 + 4500.
  for (const auto& c : positions) {
    EXPECT_EQ(ParseCdPosition(toc, c.from), c.want) << c.from;
  }
}

TEST(MciGrammar, ErrorTexts) {
  char text[256];
  ASSERT_TRUE(MciGetErrorString(263, text, sizeof text));
  EXPECT_GT(std::strlen(text), 10u);
  char tiny[8];
  ASSERT_TRUE(MciGetErrorString(263, tiny, sizeof tiny));
  // A text too long for the buffer is cut to fit and still ended: seven characters and the
  // terminating zero.
  EXPECT_EQ(std::strlen(tiny), 7u);
  std::strcpy(text, "keep");
  EXPECT_FALSE(MciGetErrorString(99999, text, sizeof text));
  EXPECT_FALSE(MciGetErrorString(1, text, sizeof text));
  // Both failed lookups must leave the caller's text alone.
  EXPECT_STREQ(text, "keep");
}

TEST(MciCommandTest, EmptyCommandSendsNothing) {
  Tap tap;
  std::string out = "x";
  // -1 comes from MciCommand itself, before anything is sent, and the old content of out is
  // replaced by its own message.
  EXPECT_EQ(MciCommand("", out), -1);
  EXPECT_EQ(out, "コマンド文字列が指定されていません");
  EXPECT_TRUE(tap.sent.empty());
}

TEST(MciCommandTest, UnknownDeviceGivesItsCodeAndText) {
  std::string out;
  EXPECT_EQ(MciCommand("status MP3Play mode", out), 263);
  char text[256];
  MciGetErrorString(263, text, sizeof text);
  EXPECT_EQ(out, std::string(text));
  // MciQuery has a single string for reply and failure, so a failure comes back as "Error:" and
  // the code, without the text.
  EXPECT_EQ(MciQuery("status MP3Play mode"), "Error:263");
}

TEST(MciCommandTest, CodeWithoutText) {
  // The interpreter has a text for every code it gives, so a service that
  // answers a code it cannot describe stands in for it here.
  static const bgm::MciServices mute{[](const char*, char*, size_t) -> uint32_t { return 513; },
                                     [](uint32_t, char*, size_t) { return false; }};
  // Only the address is handed over, which is why the table is static.
  bgm::UseMciServices(&mute);
  std::string out;
  EXPECT_EQ(MciCommand("status cdaudio mode", out), 513);
  EXPECT_EQ(out, "Error (文字列が取れません)");
  EXPECT_EQ(MciQuery("status cdaudio mode"), "Error:513");
  bgm::UseMciServices(nullptr);
}

TEST(MciCommandTest, PlayFormsOfFromAndTo) {
  Tap tap;
  // No device is open: each is answered 263.
  EXPECT_EQ(MciPlay("cdaudio", "", ""), 263);
  EXPECT_EQ(MciPlay("cdaudio", "", "03:00:00:00"), 263);
  EXPECT_EQ(MciPlay("cdaudio", "02:00:00:00", ""), 263);
  EXPECT_EQ(MciPlay("cdaudio", "02:00:00:00", "03:00:00:00"), 263);
  // An empty argument drops its keyword as well, and from comes before to. The parser would refuse
  // "to", but with no device open the answer is 263 before the arguments matter.
  EXPECT_EQ(tap.sent, (std::vector<std::string>{
                          "play cdaudio",
                          "play cdaudio to 03:00:00:00",
                          "play cdaudio from 02:00:00:00",
                          "play cdaudio from 02:00:00:00 to 03:00:00:00",
                      }));
}

TEST(MusicFileType, FromTheLastThreeCharacters) {
  EXPECT_EQ(MusicFileType("/m/song.wav"), "WAV");
  EXPECT_EQ(MusicFileType("/m/Song.Mp3"), "MP3");
  EXPECT_EQ(MusicFileType("/m/song.ogg"), "OGG");
  // A name shorter than three characters is taken whole.
  EXPECT_EQ(MusicFileType("av"), "AV");
  EXPECT_EQ(MusicFileType(""), "");
  // Characters, not bytes; only ASCII letters change.
  EXPECT_EQ(MusicFileType("/曲/歌.wav"), "WAV");
  // The last three characters here are five bytes; counting bytes would cut into the first one.
  EXPECT_EQ(MusicFileType("/m/a.曲p3"), "曲P3");
  EXPECT_EQ(MusicFileType("/m/a.ｍｐ３"), "ｍｐ３");
}

TEST(MciGrammar, CdCursorSkipsDataTracksAndStopsAtTheEnd) {
  mci::CdToc toc;
  toc.tracks = {{1, 0, false}, {2, 100, true}, {3, 110, true}};
  toc.leadout = 120;
  std::vector<long> reads;
  // Notes every sector asked for and fills it with a non-zero byte, so sound can be told from the
  // silence the cursor adds.
  mci::SectorReader reader = [&](long lsn, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) reads.push_back(lsn + i);
    std::memset(out, 0x11, size_t(count) * mci::kSectorBytes);
    return true;
  };
  mci::CdCursor cursor;
  // The end is exclusive. Sectors 0 to 99 are data and skipped, leaving 100 to 114: the 15 reads
  // expected below.
  cursor.Start(0, 115);
  std::vector<uint8_t> buf(4096);
  while (cursor.Playing()) cursor.Fill(toc, reader, buf.data(), int(buf.size()));
  ASSERT_EQ(reads.size(), 15u);
  EXPECT_EQ(reads.front(), 100);  // the data track is never played
  EXPECT_EQ(reads.back(), 114);
  EXPECT_EQ(cursor.Position(), 115);
  // Past the end the buffer is silence.
  EXPECT_EQ(buf.back(), 0);

  // A read failure stops playback instead of repeating noise.
  cursor.Start(100, 120);
  mci::SectorReader failing = [](long, int, uint8_t*) { return false; };
  // The buffer still holds the earlier playback, so Fill has to clear it itself when the read
  // fails.
  cursor.Fill(toc, failing, buf.data(), int(buf.size()));
  EXPECT_FALSE(cursor.Playing());
  EXPECT_EQ(buf[0], 0);
}
