/*
 * Pins down, byte for byte, how settings text in INI form is read and edited. The first tests give
 * FindValue, ParseInt and SetValue strings in memory; those on the ProfileFile fixture go through
 * real files with GetInt, GetString, WriteString and WriteStrings, and also check what a refused
 * or interrupted write leaves in the folder. The last two cover the settings folder's path and the
 * conversion between UTF-8 and CP932. Most tests are tables of rows run by one loop, and in
 * several of them the order of the rows matters.
 */
#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "tests/support/nvtest.h"
#include "tests/support/renames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nv::profile::FindValue;
using nv::profile::SetValue;

// The three Japanese keys as the file stores them.
const std::string kMode = "BGM\x8B\xE6\x95\xAA";        // BGM区分
// Half-width katakana take one byte each in CP932, so these five escapes are five characters.
const std::string kRepeat = "BGM\xD8\xCB\xDF\xB0\xC4";  // BGMﾘﾋﾟｰﾄ
const std::string kFile = "BGM\xCC\xA7\xB2\xD9";        // BGMﾌｧｲﾙ

TEST(ProfileRead, LookupRules) {
  // Num stands twice in the first matching section and once more in a second one, so a lookup that
  // took a later match would give 3 or 4 instead of 2000.
  const std::string ini =
      "; comment\r\n"
      "[Other]\r\nNum=1\r\n"
      "  [ section ]  \r\n"
      "  num =  2000  \r\n"
      "Num=3\r\n" +
      kMode + "= 2\r\n" + kRepeat + "=-5\r\n" + kFile + "=C:\\Music\\a.mp3\r\n" +
      "Empty=\r\n"
      "[Section]\r\nNum=4\r\n";
  struct Case {
    std::string section, key;
    std::optional<std::string> want;
  } cases[] = {
      {"Section", "Num", "2000"},  // blanks and case ignored, first key wins
      {"SECTION", "NUM", "2000"},    {"Other", "Num", "1"},
      {"Section", kMode, " 2"},  // leading blank of the value is trimmed...
      {"Section", kRepeat, "-5"},    {"Section", kFile, "C:\\Music\\a.mp3"},
      {"Section", "Empty", ""},      {"Section", "Missing", std::nullopt},
      {"Nope", "Num", std::nullopt},
  };
  // Index 3 is the kMode row, counted from 0; a row put in before it would move this correction
  // onto another case.
  cases[3].want = "2";  // ...so " 2" reads as "2"
  for (const Case& c : cases) {
    EXPECT_EQ(FindValue(ini, c.section, c.key), c.want) << c.section << "/" << c.key;
  }
}

TEST(ProfileRead, JapaneseKeysMatchByteForByte) {
  // 0x83 0x41 is a double-byte character whose second byte is 'A': it must
  // not match the one ending in 'a' (0x83 0x61), though ASCII folds.
  const std::string ini = "[S]\nK\x83\x41=upper\nK\x83\x61=lower\n";
  // The upper line comes first in the text: folding every byte would turn its 0x41 into 0x61,
  // match it here and return "upper".
  EXPECT_EQ(FindValue(ini, "s", "K\x83\x61"), "lower");
  EXPECT_EQ(FindValue(ini, "s", "k\x83\x41"), "upper");
  EXPECT_FALSE(nv::profile::NamesEqual(kMode, kRepeat));
  // Only the ASCII letters differ in case here; the bytes from 0x8B on have to be identical.
  EXPECT_TRUE(nv::profile::NamesEqual("bgm\x8B\xE6\x95\xAA", kMode));
}

// Leading blanks and one sign are taken, then digits up to the first other character, so "1.9"
// gives 1. The sign must touch its digits: "- 3" gives 0, as does text without a number. Values
// outside int stop at its limits instead of wrapping; the lowest is written as a subtraction
// because 2147483648 is no int literal.
TEST(ProfileRead, ParseIntIsALeadingNumber) {
  struct {
    const char* text;
    int want;
  } cases[] = {{" 2000", 2000},
               {"2000", 2000},
               {"abc", 0},
               {"12abc", 12},
               {"-5", -5},
               {"+7", 7},
               {"", 0},
               {"- 3", 0},
               {"\t42", 42},
               {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1},
               {"70000", 70000},
               {"1.9", 1}};
  for (const auto& c : cases) EXPECT_EQ(nv::profile::ParseInt(c.text), c.want) << c.text;
}

// A replaced line keeps its own line end, and everything around it stays. A new key goes behind
// the section's last entry and takes LF in an LF file, else CRLF. If the entry before it ends in a
// lone CR, that CR gains an LF, so "Num= 1\r" becomes "Num= 1\r\n" before the new line. A last
// line without a terminator gets one, and the new key then ends the file without one.
TEST(ProfileWrite, ByteExactEdits) {
  struct Case {
    const char* name;
    std::string before, section, key, value, after;
  } cases[] = {
      {"new file", "", "Section", "Num", " 2000", "[Section]\r\nNum= 2000\r\n"},
      {"replace in place keeps the rest",
       "; keep me\r\n[Section]\r\nWidth= 800\r\nNum= 100\r\n\r\n[Other]\r\nNum=1\r\n", "Section",
       "Num", " 2500",
       "; keep me\r\n[Section]\r\nWidth= 800\r\nNum= 2500\r\n\r\n[Other]\r\nNum=1\r\n"},
      {"new key after the section's last entry, before the blank line",
       "[Section]\r\nNum= 100\r\n\r\n[Other]\r\nA=1\r\n", "Section", kMode, " 1",
       "[Section]\r\nNum= 100\r\n" + kMode + "= 1\r\n\r\n[Other]\r\nA=1\r\n"},
      {"missing section appended", "[Other]\r\nA=1", "Section", "Height", " 768",
       "[Other]\r\nA=1\r\n[Section]\r\nHeight= 768\r\n"},
      {"unix line endings are kept", "[Section]\nNum= 1\n", "Section", kFile, "/m/a.mp3",
       "[Section]\nNum= 1\n" + kFile + "=/m/a.mp3\n"},
      {"last line without terminator", "[Section]\r\nNum= 1", "Section", "Width", " 1024",
       "[Section]\r\nNum= 1\r\nWidth= 1024"},
      {"negative number", "[Section]\r\n", "Section", kRepeat, "-5",
       "[Section]\r\n" + kRepeat + "=-5\r\n"},
      // A lone CR ends a line; nothing new is glued onto such a line.
      {"last line ends in a lone CR", "[Section]\r\nNum= 100\r\n" + kFile + "=/m/tone.mp3\r",
       "Section", "Width", " 1024",
       "[Section]\r\nNum= 100\r\n" + kFile + "=/m/tone.mp3\r\nWidth= 1024\r\n"},
      {"lone CRs throughout", "[Section]\rNum= 1\r", "Section", "Width", " 1024",
       "[Section]\rNum= 1\r\nWidth= 1024\r\n"},
      {"lone CR before the next section", "[Section]\rNum= 1\r[Other]\r\nA=1\r\n", "Section",
       "Width", " 1024", "[Section]\rNum= 1\r\nWidth= 1024\r\n[Other]\r\nA=1\r\n"},
      {"replace on a lone-CR line", "[Section]\rNum= 1\rWidth= 9\r", "Section", "Num", " 2",
       "[Section]\rNum= 2\rWidth= 9\r"},
      {"missing section after a lone CR", "[Other]\rA=1\r", "Section", "Height", " 768",
       "[Other]\rA=1\r\n[Section]\r\nHeight= 768\r\n"},
      {"CR before CRLF", "[Section]\r\r\nNum= 1\r\n", "Section", "Num", " 5",
       "[Section]\r\r\nNum= 5\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetValue(c.before, c.section, c.key, c.value), c.after) << c.name;
    const size_t first = c.value.find_first_not_of(' ');
    // Reading drops the leading blanks that writing keeps: " 2000" goes into the file and "2000"
    // comes back. A value of blanks only would read as empty.
    const std::string trimmed = first == std::string::npos ? "" : c.value.substr(first);
    EXPECT_EQ(FindValue(c.after, c.section, c.key), trimmed) << c.name << " reads back";
  }
  // The line the new one followed keeps its value.
  EXPECT_EQ(FindValue(cases[7].after, "Section", kFile), "/m/tone.mp3");
  // The indexes count the rows from 0: row 9 adds a key behind Num, row 10 replaces Num in front
  // of Width. In both the neighbour has to come through unchanged, so new rows belong at the end
  // of the table.
  EXPECT_EQ(FindValue(cases[9].after, "Section", "Num"), "1");
  EXPECT_EQ(FindValue(cases[10].after, "Section", "Width"), "9");
}

// A NUL ends what is read of its line but not the line itself: "Num=" followed by a NUL reads as
// empty, while Width on the next line is still found. A key with a NUL inside does not match the
// whole name. The s suffix keeps the bytes behind the NUL, and the literals are split there
// because \034 would be read as one octal escape.
TEST(ProfileRead, LineEndsAndNulBytes) {
  using namespace std::string_literals;
  struct {
    std::string ini, key;
    std::optional<std::string> want;
  } cases[] = {
      {"[Section]\rNum= 12\rWidth= 3\r", "Num", "12"},
      {"[Section]\rNum= 12\rWidth= 3\r", "Width", "3"},
      {"[Section]\r\r\nNum=5", "Num", "5"},
      {"[Other]\rNum=1\r[Section]\rNum=2", "Num", "2"},
      {"[Section]\r\nF=/m/tone.mp3\rWidth= 1024\r\n", "F", "/m/tone.mp3"},
      {"[Section]\r\nNum=12\0"s
       "34\r\n",
       "Num", "12"},
      {"[Section]\r\nNum= 12 \0 34 \r\n"s, "Num", "12"},
      {"[Section]\r\nNum=\0"s
       "5\r\nWidth=1\r\n",
       "Num", ""},
      {"[Section]\r\nNum=\0"s
       "5\r\nWidth=1\r\n",
       "Width", "1"},
      {"[Section]\r\nN\0"s
       "um=5\r\n",
       "Num", std::nullopt},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the control bytes, so a failing row shows its CRs and NULs.
    EXPECT_EQ(FindValue(c.ini, "Section", c.key), c.want) << testing::PrintToString(c.ini);
  }
}

// A UTF-8 mark before the first line, as editors write it: the keys behind
// it are found, a write goes into the section that is there, and the mark
// stays where it was.
TEST(ProfileUtf8Mark, ReadPastItAndKeptOnWrites) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string before, key, value, after;
  } cases[] = {
      {"key in the first section replaced", mark + "[Section]\r\nNum= 300\r\n", "Num", " 400",
       mark + "[Section]\r\nNum= 400\r\n"},
      {"new key joins the first section", mark + "[Section]\r\nNum= 300\r\n", "Width", " 1024",
       mark + "[Section]\r\nNum= 300\r\nWidth= 1024\r\n"},
      {"LF file", mark + "[section]\nnum=1\n[Other]\nA=1\n", kMode, " 2",
       mark + "[section]\nnum=1\n" + kMode + "= 2\n[Other]\nA=1\n"},
      {"mark alone: the section follows it", mark, "Width", " 1024",
       mark + "[Section]\r\nWidth= 1024\r\n"},
      {"other section first", mark + "[Other]\r\nA=1\r\n", "Width", " 1024",
       mark + "[Other]\r\nA=1\r\n[Section]\r\nWidth= 1024\r\n"},
      // Only the file's first bytes can be a mark.
      {"mark later is text", "[Other]\r\n" + mark + "[Section]\r\nNum= 1\r\n", "Num", " 2",
       "[Other]\r\n" + mark + "[Section]\r\nNum= 1\r\n[Section]\r\nNum= 2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SetValue(c.before, "Section", c.key, c.value), c.after);
    // Each value in this table starts with exactly one blank, which reading drops; substr(1)
    // relies on that.
    EXPECT_EQ(FindValue(c.after, "Section", c.key), c.value.substr(1));
  }
  EXPECT_EQ(FindValue(cases[2].before, "Section", "Num"), "1");
  EXPECT_EQ(FindValue(cases[2].before, "Other", "A"), "1");
  // A key above the first section header belongs to no section, and the mark in front of it does
  // not change that.
  EXPECT_EQ(FindValue(mark + "Num=5\r\n[Section]\r\n", "Section", "Num"), std::nullopt);
}

// A folder that cannot be opened counts 0, so a test that expects 1 fails for it as well.
int CountEntries(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    // Temporary files start with a dot: they count.
    while (dirent* e = readdir(d))
      n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
  }
  return n;
}

// Counts line ends, so a message without a final newline would not be counted.
int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The search goes on one byte behind each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Gives each test a settings path directly in the temporary folder; no file is written there until
// the test does so.
class ProfileFile : public ::testing::Test {
 protected:
  std::string path = nvtest::TmpDir() + "/" + nv::kSettingsFileName;
  // The settings file alone in a folder of its own, to see what else appears.
  std::string dir = nvtest::TmpDir() + "/alone";
  // Moves path into dir, so it has to be called before the test's first write; otherwise counts
  // taken in dir would say nothing about the file under test.
  std::string InOwnFolder() {
    mkdir(dir.c_str(), 0700);
    return path = dir + "/" + nv::kSettingsFileName;
  }
};

TEST_F(ProfileFile, DefaultsWhenFileSectionOrKeyMissing) {
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, path), 2000);
  EXPECT_EQ(nv::profile::GetString("Section", "Num", "d", path), "d");
  nvtest::WriteFile(path, "[Other]\nNum=5\n");
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, path), 2000);
  nvtest::WriteFile(path, "[Section]\nNum= 2000\nX=abc\n");
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 7, path), 2000);
  // The default stands in for a missing key only. X is there, so its text is parsed, and without a
  // leading number that gives 0, not 7.
  EXPECT_EQ(nv::profile::GetInt("Section", "X", 7, path), 0);
  EXPECT_EQ(nv::profile::GetInt("Section", "Y", 7, path), 7);
}

TEST_F(ProfileFile, StringsAreCutTo255Bytes) {
  std::string longValue(300, 'a');
  ASSERT_TRUE(nv::profile::WriteString("Section", kFile, longValue, path));
  // The write accepts all 300 bytes and reports success; only the first 255 come back, without any
  // sign of the cut.
  EXPECT_EQ(nv::profile::GetString("Section", kFile, "", path), std::string(255, 'a'));
}

TEST_F(ProfileFile, WriteCreatesAndReplaces) {
  ASSERT_TRUE(nv::profile::WriteString("Section", "Width", " 1024", path));
  ASSERT_TRUE(nv::profile::WriteString("Section", "Height", " 768", path));
  ASSERT_TRUE(nv::profile::WriteString("Section", "Width", " 800", path));
  // The second write of Width replaces its line where it stands, so it stays in front of Height.
  EXPECT_EQ(nvtest::ReadFile(path), "[Section]\r\nWidth= 800\r\nHeight= 768\r\n");
}

TEST_F(ProfileFile, ValuesEndAtTheirFirstNul) {
  using namespace std::string_literals;
  nvtest::WriteFile(path,
                    "[Section]\r\nNum=12\0"s
                    "34\r\n");
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, path), 12);
  EXPECT_EQ(nv::profile::GetString("Section", "Num", "", path), "12");
  // The writer stops at a NUL too, as a C string would.
  ASSERT_TRUE(nv::profile::WriteString("Section", "Num",
                                       " 7\0"s
                                       "99",
                                       path));
  ASSERT_TRUE(nv::profile::WriteString("Section",
                                       "W\0"s
                                       "xyz",
                                       " 1", path));
  // The whole old line is replaced, including the "34" behind its NUL, and the second key is
  // stored as the part before its NUL.
  EXPECT_EQ(nvtest::ReadFile(path), "[Section]\r\nNum= 7\r\nW= 1\r\n");
}

// A file far beyond any settings file is neither read nor written, and
// said so once; one of exactly the limit is still an ordinary file.
TEST_F(ProfileFile, FileBeyondTheCapIsLeftAlone) {
  InOwnFolder();
  const std::string head = "[Section]\r\nNum= 300\r\n";
  // Blank lines fill the file to exactly the limit. They hold no entries, so Num is still found at
  // the top.
  const std::string atCap = head + std::string(nv::profile::kMaxFileBytes - head.size(), '\n');
  nvtest::WriteFile(path, atCap);
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, path), 300);
  // " 301" is as long as " 300", so the result is again exactly at the limit and the write goes
  // through.
  ASSERT_TRUE(nv::profile::WriteString("Section", "Num", " 301", path));
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, path), 301);

  // This file is over the limit by the length of head, 21 bytes.
  const std::string tooBig = head + std::string(nv::profile::kMaxFileBytes, '\n');
  nvtest::WriteFile(path, tooBig);
  testing::internal::CaptureStderr();
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, path), 2000);
  EXPECT_EQ(nv::profile::GetString("Section", "Num", "d", path), "d");
  EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1024", path));
  EXPECT_FALSE(nv::profile::WriteString("Section", "Num", " 5", path));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(nvtest::ReadFile(path), tooBig);
  // Two reads and two writes ran under this one capture, and together they may print a single
  // line.
  EXPECT_EQ(CountLines(said), 1) << said;
  EXPECT_NE(said.find(path), std::string::npos) << said;
  EXPECT_EQ(CountEntries(dir), 1) << "no temporary file left";
}

// A write whose result would pass the cap is refused as a whole and leaves
// the file as it was, still read; one that ends at the cap is made.
TEST_F(ProfileFile, WriteThatWouldPassTheCapIsRefused) {
  InOwnFolder();
  const size_t cap = nv::profile::kMaxFileBytes;
  const std::string head = "[Section]\r\nNum= 300\r\n";
  // size must not be less than top.size(): the subtraction is unsigned and would wrap to a huge
  // length.
  auto padded = [&](const std::string& top, size_t size) {
    return top + std::string(size - top.size(), '\n');
  };
  // These 13 bytes set the two border rows: a file of cap - 12 bytes would end at cap + 1 and is
  // refused, one of cap - 13 ends exactly at cap and is written.
  const std::string widthLine = "Width= 1024\r\n";  // what the run adds
  struct Case {
    const char* name;
    std::string before;
    std::vector<nv::profile::KeyValue> writes;
    bool made;
  } cases[] = {
      {"a byte short of the cap, a new key", padded(head, cap - 1), {{"Width", " 1024"}}, false},
      {"at the cap, a new key", padded(head, cap), {{"Width", " 1024"}}, false},
      {"at the cap, a value one byte longer", padded(head, cap), {{"Num", " 3000"}}, false},
      {"at the cap, a value as long", padded(head, cap), {{"Num", " 301"}}, true},
      {"ending one byte past the cap",
       padded(head, cap - widthLine.size() + 1),
       {{"Width", " 1024"}},
       false},
      {"ending at the cap", padded(head, cap - widthLine.size()), {{"Width", " 1024"}}, true},
      // The first key alone would fit; all of them do not.
      {"several keys, the first one fits",
       padded(head, cap),
       {{"Num", " 301"}, {"Width", " 1024"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nvtest::WriteFile(path, c.before);
    // Set up after the starting file is written, so that the count covers only the write under
    // test.
    nvtest::Renames renames(dir);
    testing::internal::CaptureStderr();
    const bool made = nv::profile::WriteStrings("Section", c.writes, path);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(made, c.made);
    const std::string now = nvtest::ReadFile(path);
    // Compared whole, but only sizes printed: a megabyte of diff helps no one.
    if (c.made) {
      EXPECT_TRUE(now == nv::profile::SetValues(c.before, "Section", c.writes)) << now.size();
      EXPECT_LE(now.size(), cap);
    } else {
      EXPECT_TRUE(now == c.before) << "now " << now.size() << " bytes";
      EXPECT_EQ(renames.Count(), 0);
    }
    // If the file had become too big to read, the text "default" would come back here instead of
    // the stored number.
    EXPECT_EQ(nv::profile::GetString("Section", "Num", "default", path),
              FindValue(now, "Section", "Num"))
        << "still read";
    EXPECT_EQ(CountEntries(dir), 1) << "no temporary file left";
    // The rows share one path and the message comes once per path, so only the first row may print
    // it. That row therefore has to be a refused one.
    EXPECT_EQ(CountOf(said, "would grow past"), &c == &cases[0] ? 1 : 0) << said;
  }
  // Said once per path: a second file is said of again.
  const std::string other = dir + "/other.ini";
  nvtest::WriteFile(other, padded(head, cap));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(nv::profile::WriteString("Section", "Width", " 1024", other));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountLines(said), 1) << said;
  // The limit is spelled out in digits, so this text has to change along with kMaxFileBytes.
  EXPECT_NE(said.find(other + ": would grow past 1048576 bytes"), std::string::npos) << said;
}

// Several keys in one replace: the bytes the single writes in that order
// leave, whatever the file was before.
TEST_F(ProfileFile, WriteStringsIsOneReplaceOfTheSingleWritesBytes) {
  InOwnFolder();
  const std::string song = "/\x89\xB9\x8A\x79/\x83\x5C.mp3";  // /音楽/ソ.mp3
  const std::vector<nv::profile::KeyValue> writes = {{"Num", " 2500"},
                                                     {kMode, " 1"},
                                                     {kRepeat, " 3"},
                                                     {kFile, song}};
  // Marks the row that starts without any file; an empty string could not, since an empty file is
  // a row of its own.
  const std::string none = "\x01";
  const std::pair<const char*, std::string> starts[] = {
      {"no file", none},
      {"empty", ""},
      {"other sections only", "; mine\r\n[Other]\r\nNum=7\r\n"},
      {"keys present, CRLF", "[Section]\r\nWidth= 1024\r\nNum= 100\r\n" + kMode + "= 2\r\n" +
                                 kRepeat + "= 0\r\n" + kFile + "=/a.wav\r\nHeight= 768\r\n"},
      {"some keys present, LF", "[section]\nnum = 1\n\n[Other]\n" + kRepeat + "=9\n"},
      {"lone CRs, no last terminator", "[Section]\rWidth= 1\r" + kFile + "=/x"},
      {"UTF-8 mark", "\xEF\xBB\xBF[Section]\r\nNum= 100\r\n"},
      {"section twice", "[Section]\r\nNum= 1\r\n[Other]\r\n[Section]\r\nNum= 2\r\n"},
  };
  const std::string single = dir + "/single.ini";
  for (const auto& [name, before] : starts) {
    SCOPED_TRACE(name);
    // Both files are removed so that no row starts from the last one's result. In the first round
    // there is nothing to remove, and the failure does not matter.
    unlink(path.c_str());
    unlink(single.c_str());
    if (before != none) {
      nvtest::WriteFile(path, before);
      nvtest::WriteFile(single, before);
    }
    for (const auto& w : writes)
      ASSERT_TRUE(nv::profile::WriteString("Section", w.key, w.value, single));
    // The single writes go to a file in the same folder, so the count starts only after them; the
    // one rename expected is that of WriteStrings.
    nvtest::Renames renames(dir);
    ASSERT_TRUE(nv::profile::WriteStrings("Section", writes, path));
    EXPECT_EQ(renames.Count(), 1);
    EXPECT_EQ(nvtest::ReadFile(path), nvtest::ReadFile(single));
  }
  // The bytes themselves, once.
  EXPECT_EQ(nvtest::ReadFile(path), "[Section]\r\nNum= 2500\r\n" + kMode + "= 1\r\n" + kRepeat +
                                        "= 3\r\n" + kFile + "=" + song +
                                        "\r\n[Other]\r\n[Section]\r\nNum= 2\r\n");
}

// Refused as a whole: one text with a line break, or a file that cannot be
// read, changes nothing and replaces nothing.
TEST_F(ProfileFile, WriteStringsRefusesAsAWhole) {
  InOwnFolder();
  const std::string before = "[Section]\r\nNum= 100\r\n";
  nvtest::WriteFile(path, before);
  // Each row pairs one acceptable entry with one that has a line break, in the value or in the
  // key, and the bad one may come first or second. Writing just the good entry would change the
  // file and show up below.
  const std::vector<std::vector<nv::profile::KeyValue>> refused = {
      {{"Num", " 1"}, {kFile, "/a\r\nNum=9"}},
      {{"Num", " 1"}, {"Width\n", " 1"}},
      {{"Num\r", " 1"}, {"Width", " 1"}},
  };
  nvtest::Renames renames(dir);
  for (const auto& writes : refused)
    EXPECT_FALSE(nv::profile::WriteStrings("Section", writes, path));
  EXPECT_FALSE(nv::profile::WriteStrings("Sec\ntion", refused[0], path));
  EXPECT_EQ(nvtest::ReadFile(path), before);
  EXPECT_EQ(renames.Count(), 0);
  ASSERT_EQ(unlink(path.c_str()), 0);
  // A FIFO stands for the file that cannot be read. It is also the one entry counted below, so a
  // temporary file left behind would make two.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(nv::profile::WriteStrings("Section", {{{"Num", " 1"}, {"Width", " 2"}}}, path));
  EXPECT_EQ(CountEntries(dir), 1);
  EXPECT_EQ(renames.Count(), 0);
}

// A file plainly not in Shift_JIS (a UTF-8 mark, or bytes no CP932
// character has) is still read and written, and said so once per path.
TEST_F(ProfileFile, NotShiftJisIsSaidOnceAndStillRead) {
  using namespace std::string_literals;
  InOwnFolder();
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* name;
    std::string contents;
    bool said;
  } cases[] = {
      {"UTF-8 mark", mark + "[Section]\r\nNum= 300\r\n", true},
      {"a byte no character starts", "[Section]\r\nNum= 300\r\nX=\xFD\r\n", true},
      {"UTF-8 without the mark", "[Section]\r\nNum= 300\r\nBGMﾌｧｲﾙ=/m/曲.mp3\r\n", true},
      {"a lead byte cut off at the end", "[Section]\r\nNum= 300\r\nX=\x83", true},
      {"Shift_JIS", "[Section]\r\nNum= 300\r\n" + kFile + "=/\x83\x5C\x95\x5C.mp3\r\n", false},
      {"ASCII, NUL and CP932's extensions",
       "[Section]\r\nNum= 300\r\nX=\0\x87\x40\xED\x40\xA6\r\n"s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row's name becomes the file name, which gives every row a path of its own; with a shared
    // path the once-only message would show for the first bad row alone. A name must not contain a
    // slash.
    const std::string file = dir + "/" + c.name + ".ini";
    nvtest::WriteFile(file, c.contents);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, file), 300);
    EXPECT_EQ(nv::profile::GetString("Section", "Num", "", file), "300");
    ASSERT_TRUE(nv::profile::WriteString("Section", "Width", " 1024", file));
    EXPECT_EQ(nv::profile::GetInt("Section", "Width", 0, file), 1024);
    const std::string said = testing::internal::GetCapturedStderr();
    // Three reads and a write ran under this capture, so one line shows that neither kind of call
    // repeats the message.
    EXPECT_EQ(CountLines(said), c.said ? 1 : 0) << said;
    if (c.said) {
      EXPECT_NE(said.find(file + ": not in Shift_JIS"), std::string::npos) << said;
    }
    const std::string now = nvtest::ReadFile(file);
    // Twenty bytes take in the mark, if there is one, and the section header behind it; each row's
    // contents are longer than that.
    EXPECT_EQ(now.rfind(c.contents.substr(0, 20), 0), 0u) << "the first bytes stay";
    // A second header would mean that the write had missed the existing section and appended a new
    // one.
    EXPECT_EQ(CountOf(now, "[Section]"), 1) << now;
  }
}

// Something that is no regular file in the file's place reads as defaults
// at once and is never replaced.
TEST_F(ProfileFile, FifoOrFolderInItsPlaceIsNotAFile) {
  InOwnFolder();
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "folder");
    ASSERT_EQ(fifo ? mkfifo(path.c_str(), 0600) : mkdir(path.c_str(), 0700), 0);
    // Opening a FIFO for reading normally blocks until a writer comes. There is none here, so a
    // plain open would hang the test instead of failing it.
    EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, path), 2000);
    EXPECT_EQ(nv::profile::GetString("Section", "Num", "d", path), "d");
    EXPECT_FALSE(nv::profile::WriteString("Section", "Num", " 5", path));
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    // The type is checked because a rename onto a FIFO succeeds and would quietly put a regular
    // file in its place.
    EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    EXPECT_EQ(CountEntries(dir), 1) << "no temporary file left";
    // The next round creates the other kind of entry under the same path, so this one has to go
    // first.
    fifo ? unlink(path.c_str()) : rmdir(path.c_str());
  }
}

TEST_F(ProfileFile, RefusesLineBreaksAndMissingFolders) {
  nvtest::WriteFile(path, "[Section]\r\nNum= 100\r\n");
  // Written as it is, this value would add a line of its own, "Num=9", to the section.
  EXPECT_FALSE(nv::profile::WriteString("Section", kFile, "a\r\nNum=9", path));
  EXPECT_FALSE(nv::profile::WriteString("Section", "Num\n", "1", path));
  EXPECT_EQ(nvtest::ReadFile(path), "[Section]\r\nNum= 100\r\n");
  // The writer does not create missing parent folders; the call just fails.
  EXPECT_FALSE(nv::profile::WriteString("Section", "Num", "1", nvtest::TmpDir() + "/no/such.ini"));
}

// A write cut off part-way (file size limit hit, or the process killed by it)
// must leave the old file as it was.
TEST_F(ProfileFile, InterruptedWriteKeepsTheOldFile) {
  const std::string dir = nvtest::TmpDir() + "/cut";
  mkdir(dir.c_str(), 0700);
  const std::string file = dir + "/" + nv::kSettingsFileName;
  const std::string old = "[Section]\r\nNum= 100\r\n";
  nvtest::WriteFile(file, old);
  // At half the cap the value is not refused for its size, so the write really starts and runs
  // into the 4096-byte limit set in the child.
  const std::string huge(nv::profile::kMaxFileBytes / 2, 'x');  // past the limit, within the cap

  for (bool killed : {false, true}) {
    // The limit is set in a child process because it would otherwise hold for every later write of
    // the test program.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      rlimit lim{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &lim);
      // Going over the limit raises SIGXFSZ. Ignored, it lets the write fail with an error that
      // WriteString can report; by default it kills the process in the middle of the write.
      signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
      bool ok = nv::profile::WriteString("Section", "Big", huge, file);
      // _exit leaves without running exit handlers or flushing output buffers copied from the
      // parent, which would print their text twice.
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (killed) {
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
      // Checked only for the child that lived on: a killed one cannot clean up and may leave its
      // temporary file. For the same reason the killed round comes second, or its remains could
      // spoil this count.
      EXPECT_EQ(CountEntries(dir), 1) << "the half-written file is cleaned up";
    }
    EXPECT_EQ(nvtest::ReadFile(file), old);
  }
}

TEST(Handover, FolderFollowsXdgConfigHome) {
  // The names written out: they are what the users' files are called.
  const std::string tmp = nvtest::TmpDir();
  // The slash at the end is there on purpose: the path built from it must not contain a double
  // one.
  setenv("XDG_CONFIG_HOME", (tmp + "/cfg/").c_str(), 1);
  EXPECT_EQ(nv::HandoverFolder(), tmp + "/cfg/t_vosk_temp");
  EXPECT_EQ(nv::HandoverPath(nv::kSettingsFileName), tmp + "/cfg/t_vosk_temp/Nivorelle.ini");
  ASSERT_TRUE(nv::CreateHandoverFolder());
  struct stat st {};
  ASSERT_EQ(stat(nv::HandoverFolder().c_str(), &st), 0);
  // The mask leaves the permission bits only; the folder is open to its owner and to no one else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(nv::CreateHandoverFolder()) << "an existing folder is fine";

  // An empty variable and an unset one both have to lead to .config under HOME. The casts give the
  // two list elements one type, without which the loop would not compile.
  for (const char* empty : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    if (empty)
      setenv("XDG_CONFIG_HOME", empty, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (tmp + "/h").c_str(), 1);
    EXPECT_EQ(nv::HandoverFolder(), tmp + "/h/.config/t_vosk_temp");
  }
}

TEST(Codepage, RoundTripsAndRefusals) {
  // The result is an optional, which compares equal only if it holds a value and that value has
  // the same bytes.
  EXPECT_EQ(nv::Utf8ToCp932("BGM区分"), kMode);
  EXPECT_EQ(nv::Utf8ToCp932("BGMﾘﾋﾟｰﾄ"), kRepeat);
  EXPECT_EQ(nv::Utf8ToCp932("BGMﾌｧｲﾙ"), kFile);
  // Characters whose second byte is a backslash, and CP932's extensions.
  for (const char* s : {"ソ表\\a", "～①", "/home/ユーザー/曲.mp3"}) {
    auto bytes = nv::Utf8ToCp932(s);
    ASSERT_TRUE(bytes) << s;
    EXPECT_EQ(nv::Cp932ToUtf8(*bytes), s);
  }
  // The second byte, 0x5C, is also the ASCII backslash, so a conversion that treated it as a
  // character of its own would break this one.
  EXPECT_EQ(nv::Utf8ToCp932("ソ"), std::string("\x83\x5C"));
  // One character without a CP932 form is enough to refuse the whole text; nothing is replaced or
  // dropped.
  EXPECT_FALSE(nv::Utf8ToCp932("naïve ☃ 😀").has_value());
  // The other direction does not refuse: the lead byte 0x81 with nothing behind it turns into
  // U+FFFD, the bytes EF BF BD, and the "a" before it is kept.
  EXPECT_EQ(nv::Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");
}

}  // namespace
