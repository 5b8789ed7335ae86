// Settings file, path helpers and run-time conversions on real files.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/core/forms_rt.h"
#include "launcher/core/settings.h"
#include "platform/handover.h"
#include "tests/support/test_world.h"

using namespace nv::launcher;

namespace {

// Tests the launcher's settings code against real files: exact bytes after a write, what a read
// gives back, what LoadSettings leaves in the global settings, and the path and number helpers
// beneath them. Expected contents are spelled as CP932 bytes, while keys and values go in as
// UTF-8, so the conversion is tested along with the layout. Slurp and Spit work in binary mode to
// keep line ends and NULs as they are, and Slurp gives empty text for a missing file. The
// LoadSettings tests share global variables and one settings file, so each starts by resetting the
// variables.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream closes on return, so the bytes are in the file before the code under test opens it.
void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Tmp() { return nvtest::WorldDir(); }

// Hands back a reference to its argument. With a temporary, as in Q(Tmp() + "/none.ini"), that
// reference is valid until the end of the full expression, so it must not be stored.
const std::string& Q(const std::string& s) { return s; }

// Unlike Spit, this reports a file that cannot be opened. The ASSERT ends Touch alone; the calling
// test goes on.
void Touch(const std::string& path, const std::string& bytes = "") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out.good()) << path;
  out << bytes;
}

// --- Writes, byte for byte ------------------------------------------------

struct WriteCase {
  // Part of both the file name and the test name, so it must be unique and hold just letters,
  // digits and underscores.
  const char* name;
  std::string before;  // "\x01" = no file at all
  std::string key;
  std::string value;
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class LauncherSettingsWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(LauncherSettingsWrite, ByteExact) {
  const WriteCase& c = GetParam();
  const std::string path = Tmp() + "/w_" + c.name + ".ini";
  // Removes what an earlier run may have left, so that rows marked as having no file really start
  // without one.
  unlink(path.c_str());
  if (c.before != "\x01") Spit(path, c.before);
  EXPECT_TRUE(WriteIniString(kSection, c.key, c.value, Q(path)));
  EXPECT_EQ(Slurp(path), c.after);
}

// An empty text could not serve as this mark, because Spit would create an empty file for it.
const std::string kNone = "\x01";

// The rows fix how an edit fits into an existing file. A new key goes after the last key of its
// section and before the blank line, and takes over the file's own line end: LF in
// new_key_ends_its_section, CRLF in a new file. An unfinished last line is ended first, so "a=b"
// becomes "a=b\r\n" before the new section, and a lone final CR is completed to CRLF. Replacing a
// value leaves comments, other sections and lone CR line ends as they were.
INSTANTIATE_TEST_SUITE_P(
    Table, LauncherSettingsWrite,
    ::testing::Values(
        WriteCase{"new_file", kNone, "Width", rt::Str(1024), "[Section]\r\nWidth= 1024\r\n"},
        WriteCase{"negative", kNone, "Num", rt::Str(-5), "[Section]\r\nNum=-5\r\n"},
        WriteCase{"zero", kNone, "Num", rt::Str(0), "[Section]\r\nNum= 0\r\n"},
        WriteCase{"mode_key_cp932", kNone, kKeyBgmMode, rt::Str(2),
                  "[Section]\r\nBGM\x8B\xE6\x95\xAA= 2\r\n"},
        WriteCase{"repeat_key_cp932", kNone, kKeyBgmRepeat, rt::Str(3),
                  "[Section]\r\nBGM\xD8\xCB\xDF\xB0\xC4= 3\r\n"},
        WriteCase{"file_key_and_path_cp932", kNone, kKeyBgmFile, "/音楽/ソ表.mp3",
                  "[Section]\r\nBGM\xCC\xA7\xB2\xD9=/\x89\xB9\x8A\x79/\x83\x5C\x95\x5C.mp3\r\n"},
        WriteCase{"replace_in_place_keeps_rest",
                  "; mine\r\n[Other]\r\nNum=7\r\n[Section]\r\nNum= 100\r\n; note\r\nWidth= 1\r\n",
                  "Num", rt::Str(2000),
                  "; mine\r\n[Other]\r\nNum=7\r\n[Section]\r\nNum= 2000\r\n; note\r\nWidth= 1\r\n"},
        WriteCase{"new_key_ends_its_section", "[Section]\nNum= 100\n\n[Later]\nx=1\n", "Height",
                  rt::Str(768), "[Section]\nNum= 100\nHeight= 768\n\n[Later]\nx=1\n"},
        WriteCase{"missing_section_appended", "[Other]\r\na=b", "Width", rt::Str(800),
                  "[Other]\r\na=b\r\n[Section]\r\nWidth= 800\r\n"},
        WriteCase{"empty_value", "[Section]\r\nBGM\xCC\xA7\xB2\xD9=/a.wav\r\n", kKeyBgmFile, "",
                  "[Section]\r\nBGM\xCC\xA7\xB2\xD9=\r\n"},
        WriteCase{"last_line_lone_cr", "[Section]\r\nBGM\xCC\xA7\xB2\xD9=/m/tone.mp3\r", "Width",
                  rt::Str(1024), "[Section]\r\nBGM\xCC\xA7\xB2\xD9=/m/tone.mp3\r\nWidth= 1024\r\n"},
        WriteCase{"lone_cr_lines_replaced_in_place", "[Section]\rNum= 100\rWidth= 1\r", "Num",
                  rt::Str(2000), "[Section]\rNum= 2000\rWidth= 1\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherSettingsWriteRefused, TextWithoutCp932FormOrLineBreakLeavesFileAlone) {
  const std::string path = Tmp() + "/refused.ini";
  const std::string before = "[Section]\r\nNum= 100\r\n";
  Spit(path, before);
  const std::string emoji = "\xF0\x9F\x98\x80";
  // The emoji has no CP932 form. The write is refused as a whole rather than stored with a
  // substitute character.
  EXPECT_FALSE(WriteIniString(kSection, kKeyBgmFile, "/x" + emoji + ".mp3", Q(path)));
  EXPECT_FALSE(WriteIniString(kSection, "K" + emoji, " 1", Q(path)));
  // Written as it stands, this value would end its line and begin a section of its own.
  EXPECT_FALSE(WriteIniString(kSection, "Num", " 1\r\n[Evil]", Q(path)));
  // Several keys are refused together when one of them is.
  EXPECT_FALSE(WriteIniStrings(kSection, {{"Num", " 2"}, {kKeyBgmFile, "/x" + emoji + ".mp3"}},
                               Q(path)));
  // Num is valid and comes first, so this also shows that nothing is written before all the pairs
  // have been checked.
  EXPECT_FALSE(WriteIniStrings(kSection, {{"Num", " 2"}, {"K" + emoji, " 1"}}, Q(path)));
  EXPECT_FALSE(WriteIniStrings(kSection, {{"Num", " 2"}, {"Width", " 1\n[Evil]"}}, Q(path)));
  EXPECT_EQ(Slurp(path), before);
  // A file too large to be a settings file is not touched.
  const std::string huge = before + std::string(size_t{1} << 20, '\n');
  // The text begins with the same valid section as before, so its size, just over 1 MiB, is the
  // one reason for the refusal.
  Spit(path, huge);
  EXPECT_FALSE(WriteIniString(kSection, "Width", " 1024", Q(path)));
  EXPECT_EQ(Slurp(path), huge);
  // A folder that does not exist: a quiet failure, nothing created.
  EXPECT_FALSE(WriteIniString(kSection, "Num", " 1", Q(Tmp() + "/no/such/x.ini")));
  // The topmost missing folder is checked, so a writer that created parent folders would be
  // noticed.
  EXPECT_FALSE(std::filesystem::exists(Tmp() + "/no"));
}

// Each of these characters takes three bytes in UTF-8 and two in CP932. The 130 in the key are cut
// to 128, which is 256 bytes in the file; a limit of 128 bytes would have kept 64.
TEST(LauncherSettingsWriteNames, CutTo128CharactersNotBytes) {
  const std::string path = Tmp() + "/long_key.ini";
  std::string key, value;
  for (int i = 0; i < 130; ++i) key += "ソ";
  for (int i = 0; i < 130; ++i) value += "表";
  ASSERT_TRUE(WriteIniString(kSection, key, value, path));
  std::string storedKey, storedValue;
  for (int i = 0; i < 128; ++i) storedKey += "\x83\x5C";
  for (int i = 0; i < 130; ++i) storedValue += "\x95\x5C";  // values are not cut
  EXPECT_EQ(Slurp(path), "[Section]\r\n" + storedKey + "=" + storedValue + "\r\n");
}

TEST(LauncherSettingsRead, TrimsCutsAndDecodes) {
  const std::string path = Tmp() + "/read.ini";
  std::string longValue(300, 'a');
  // The value is 300 bytes long, with the lead byte at index 254 and its second byte at 255. A
  // plain cut at 255 bytes would keep half a character, so the reader drops the lead byte too and
  // returns 254 letters.
  longValue[254] = '\x83';  // a double-byte character across the 255-byte limit
  longValue[255] = '\x5C';
  Spit(path, "[section]\r\n  num =  2000  \r\nBGM\xCC\xA7\xB2\xD9=/\x83\x5C.mp3\r\nLong=" +
                 longValue + "\r\n");
  // The file has "[section]" and "  num =  2000  ": letter case and the blanks around key and
  // value do not matter.
  EXPECT_EQ(ReadIniString(kSection, "Num", Q(path)), "2000");
  EXPECT_EQ(ReadIniString(kSection, kKeyBgmFile, Q(path)), "/ソ.mp3");
  EXPECT_EQ(ReadIniString(kSection, "Long", Q(path)), std::string(254, 'a'));
  // A missing key, section or file all read as empty text, so a caller cannot tell them from a key
  // with an empty value.
  EXPECT_EQ(ReadIniString(kSection, "Missing", Q(path)), std::string());
  EXPECT_EQ(ReadIniString("Nope", "Num", Q(path)), std::string());
  EXPECT_EQ(ReadIniString(kSection, "Num", Q(Tmp() + "/none.ini")), std::string());

  // A value ends at its first NUL; a lone CR ends a line.
  Spit(path, std::string("[Section]\r\nNum=12\0"
                         "34\rWidth= 1024\r\n",
                         34));
  // The text is built with an explicit length of 34, because a plain C string would stop at the
  // NUL. The literal is split after \0 so that the digits 34 do not join the octal escape.
  EXPECT_EQ(ReadIniString(kSection, "Num", Q(path)), "12");
  EXPECT_EQ(ReadIniString(kSection, "Width", Q(path)), "1024");
  // Beyond the size cap the file reads as missing.
  Spit(path, "[Section]\r\nNum= 300\r\n" + std::string(size_t{1} << 20, '\n'));
  EXPECT_EQ(ReadIniString(kSection, "Num", Q(path)), std::string());
}

// A writer that dies while its new file is still being written must leave
// the old file exactly as it was. The file-size limit stops the writer in
// the middle of its write, deterministically.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened gives an empty list instead of a null pointer passed to
  // readdir.
  while (dirent* e = d ? readdir(d) : nullptr) {
    std::string n = e->d_name;
    if (n != "." && n != ".." && n != nv::kSettingsFileName) names.push_back(n);
  }
  if (d) closedir(d);
  return names;
}

// Forks twice with the same oversized write: one child is killed by the signal, the other ignores
// it and sees the write fail. In both cases the old file must stay complete, which holds because
// the new contents go into a separate file that takes the old name at the end.
TEST(LauncherSettingsWriteInterrupted, OldFileSurvives) {
  const std::string dir = Tmp() + "/crash";
  mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/" + nv::kSettingsFileName;
  const std::string before = "[Section]\r\nNum= 300\r\nWidth= 1024\r\n";
  Spit(path, before);
  // With 8192 bytes the value alone is twice the limit set below, so the write cannot complete.
  const std::string big(8192, '9');

  // Killed mid-write (SIGXFSZ), before the rename.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit is set after the fork and so binds the child alone; the parent can go on writing
    // files.
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    WriteIniString(kSection, "Num", big, Q(path));
    // Reached if the writer survives, which then fails the signal check below. _exit skips the
    // cleanup of the test state copied from the parent.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(Slurp(path), before);
  // Must stop the test on failure, since the next lines take element 0 of this list.
  ASSERT_EQ(Leftovers(dir).size(), 1u);  // the half-written new file, beside it
  EXPECT_LT(Slurp(dir + "/" + Leftovers(dir)[0]).size(), before.size() + big.size());
  // Cleared away so that the empty list expected after the second child speaks for that child
  // alone.
  unlink((dir + "/" + Leftovers(dir)[0]).c_str());

  // The same write failing without a crash: reported, old file kept, nothing left behind.
  child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With the signal ignored, a write beyond the limit returns an error instead, so the writer's
    // own error path runs.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    const bool ok = WriteIniString(kSection, "Num", big, Q(path));
    // The codes are turned round: 0 means that the writer reported the failure, 1 that it claimed
    // success.
    _exit(ok ? 1 : 0);
  }
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failure not reported";
  EXPECT_EQ(Slurp(path), before);
  EXPECT_TRUE(Leftovers(dir).empty());
  EXPECT_EQ(ReadIniString(kSection, "Width", Q(path)), "1024");
}

// --- LoadSettings -----------------------------------------------------------

struct LoadCase {
  const char* name;
  std::string contents;  // "\x01" = no file; "@FILE@" = an existing music file, "@DIR@" a folder
  // The three settings expected after loading; bgmMode can differ from the number in the file when
  // the music file is unusable.
  int16_t billCount, bgmMode, repeat;
  bool fileKept;  // BgmFile is the existing music file (else empty)
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LauncherLoadSettings : public ::testing::TestWithParam<LoadCase> {
 protected:
  void SetUp() override {
    // The settings are globals, and a key that is absent or unreadable can leave its variable
    // alone, so values from an earlier test would show through.
    ResetSettings();
    // The writer creates no missing folders, so this one has to be there before a row stores its
    // file.
    ASSERT_TRUE(nv::CreateHandoverFolder());
  }
};

// Searches from the start after each replacement, so it ends only if from is not empty and does
// not come back through to. The calls here replace markers with nothing.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
  return s;
}

// Puts the row's file in place, loads it and compares the globals. For mode2_existing_file the
// text without its marker is written first, then the writer adds the music path to that same
// section, and LoadSettings must keep both mode 2 and the path.
TEST_P(LauncherLoadSettings, EdgeCases) {
  const LoadCase& c = GetParam();
  // A music file in a folder whose CP932 name holds a 5C second byte.
  const std::string musicDir = Tmp() + "/曲ソ";
  std::filesystem::create_directories(musicDir);
  const std::string music = musicDir + "/表.mp3";
  Touch(music, "ID3");
  const std::string ini = nv::HandoverPath(nv::kSettingsFileName);
  unlink(ini.c_str());
  if (c.contents != "\x01") {
    std::string body = c.contents;
    const bool file = body.find("@FILE@") != std::string::npos;
    const bool dir = body.find("@DIR@") != std::string::npos;
    // "@DIR@" does not match inside "@DIRBS@", because a B follows the R, so the two markers can
    // be told apart.
    const bool dirBs = body.find("@DIRBS@") != std::string::npos;
    // The markers are taken out before the file is written, so they do not reach the parser as
    // lines of their own.
    Spit(ini, Replace(Replace(Replace(body, "@FILE@", ""), "@DIRBS@", ""), "@DIR@", ""));
    // Paths go in through the writer, as CP932 text like the dialog stores them.
    if (file || dir || dirBs) {
      const std::string value = file ? music : dirBs ? musicDir + "\\" : musicDir;
      ASSERT_TRUE(WriteIniString(kSection, kKeyBgmFile, value, Q(ini)));
    }
  }
  LoadSettings();
  EXPECT_EQ(BillCount, c.billCount);
  EXPECT_EQ(BgmMode, c.bgmMode);
  EXPECT_EQ(BgmRepeatTrack, c.repeat);
  if (c.fileKept) {
    EXPECT_EQ(BgmFile, music);
    EXPECT_EQ(BgmFolder, musicDir);
  } else {
    EXPECT_EQ(BgmFile, std::string());
    // Without a usable file the folder falls back to the program's own, not to the folder of the
    // rejected path.
    EXPECT_EQ(BgmFolder, AppPath());
  }
}

const std::string kMode2 = "BGM\x8B\xE6\x95\xAA= 2\r\n";
const std::string kMode1 = "BGM\x8B\xE6\x95\xAA= 1\r\n";
// This key and the next have no equals sign or value, unlike the two complete lines above; rows
// add their own.
const std::string kRepeat = "BGM\xD8\xCB\xDF\xB0\xC4";
const std::string kFileKey = "BGM\xCC\xA7\xB2\xD9";

INSTANTIATE_TEST_SUITE_P(
    Table, LauncherLoadSettings,
    ::testing::Values(
        LoadCase{"no_file", "\x01", 2000, 0, 0, false},
        LoadCase{"no_section", "[Other]\r\nNum= 300\r\n", 2000, 0, 0, false},
        LoadCase{"num_with_blank", "[Section]\r\nNum= 2000\r\n", 2000, 0, 0, false},
        LoadCase{"num_abc", "[Section]\r\nNum=abc\r\n", 0, 0, 0, false},
        LoadCase{"num_12abc", "[Section]\r\nNum=12abc\r\n", 0, 0, 0, false},
        LoadCase{"num_70000", "[Section]\r\nNum=70000\r\n", 0, 0, 0, false},
        LoadCase{"num_zero", "[Section]\r\nNum=0\r\n", 0, 0, 0, false},
        LoadCase{"num_fraction_floors", "[Section]\r\nNum=2000.9\r\n" + kRepeat + "=-1.5\r\n", 2000,
                 0, -2, false},
        LoadCase{"num_32767_fits", "[Section]\r\nNum=32767.9\r\n", 32767, 0, 0, false},
        LoadCase{"repeat_track", "[Section]\r\n" + kRepeat + "= 3\r\n", 2000, 0, 3, false},
        LoadCase{"mode2_missing_file",
                 "[Section]\r\n" + kMode2 + kFileKey + "=/no/such/song.mp3\r\n", 2000, 0, 0, false},
        LoadCase{"mode2_empty_file", "[Section]\r\n" + kMode2 + kFileKey + "=\r\n", 2000, 0, 0,
                 false},
        LoadCase{"mode1_missing_file",
                 "[Section]\r\n" + kMode1 + kFileKey + "=/no/such/song.mp3\r\n", 2000, 1, 0, false},
        LoadCase{"mode2_existing_file", "[Section]\r\n" + kMode2 + "@FILE@", 2000, 2, 0, true},
        LoadCase{"file_is_folder", "[Section]\r\n" + kMode2 + "@DIR@", 2000, 0, 0, false},
        LoadCase{"file_is_folder_backslash", "[Section]\r\n" + kMode2 + "@DIRBS@", 2000, 0, 0, false},
        LoadCase{"mode_abc_keeps_zero", "[Section]\r\nBGM\x8B\xE6\x95\xAA=abc\r\n", 2000, 0, 0,
                 false},
        LoadCase{"num_ends_at_nul",
                 std::string("[Section]\r\nNum=12\0"
                             "34\r\n",
                             22),
                 12, 0, 0, false},
        LoadCase{"lone_cr_lines", "[Section]\rNum= 300\r" + kRepeat + "= 4\r", 300, 0, 4, false},
        LoadCase{"file_beyond_cap_reads_as_missing",
                 "[Section]\r\nNum= 300\r\n" + kMode1 + std::string(size_t{1} << 20, '\n'), 2000, 0,
                 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherLoadSettingsLongPath, PathBeyond255BytesIsCutAndCleared) {
  ResetSettings();
  ASSERT_TRUE(nv::CreateHandoverFolder());
  std::string dir = Tmp();
  while (dir.size() < 300) dir += "/abcdefghijklmnopqrstuvwxyz";
  // The return value is true only when a folder was created, so this also requires that the path
  // was not there before.
  ASSERT_TRUE(std::filesystem::create_directories(dir));
  const std::string music = dir + "/song.wav";
  Touch(music);
  // Shows that the full path works, so the cleared setting below comes from the cut at 255 bytes
  // when the value is read.
  ASSERT_TRUE(FileExists(music));
  const std::string ini = SettingsFilePath();
  ASSERT_TRUE(WriteIniString(kSection, kKeyBgmMode, rt::Str(2), ini));
  ASSERT_TRUE(WriteIniString(kSection, kKeyBgmFile, music, ini));
  LoadSettings();
  // The cut path names no existing file, so mode 2 falls back to 0 as it does for a missing file.
  EXPECT_EQ(BgmMode, 0);
  EXPECT_EQ(BgmFile, std::string());
}

// --- Path helpers -------------------------------------------------------------

TEST(LauncherFolderOfPath, DriveAndLinuxPaths) {
  // A path that begins with a slash is split at slashes alone, so the colon and backslash in
  // "/home/u/a:b\\c.mp3" belong to the file name. The root keeps its slash, while "C:\\song.mp3"
  // gives "C:" without the backslash.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Music\\song.mp3", "C:\\Music"},
      {"C:\\song.mp3", "C:"},
      {"C:song.mp3", "C:"},
      {"song.mp3", ""},
      {"", ""},
      {"C:\\Music\\", "C:\\Music"},
      {"/home/u/Music/song.mp3", "/home/u/Music"},
      {"/song.mp3", "/"},
      {"/home/u/a:b\\c.mp3", "/home/u"},
      {"music/song.mp3", "music"},
      {"/曲/ソ表.mp3", "/曲"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(FolderOfPath(path), folder) << path;
}

TEST(LauncherFileExists, FilesFoldersAndTrailingBackslash) {
  const std::string dir = Tmp() + "/fe";
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/ソ.wav";
  Touch(file);
  EXPECT_TRUE(FileExists(file));
  // One trailing backslash after a file's name is tolerated, two are not; a folder is refused with
  // or without one.
  EXPECT_TRUE(FileExists(file + "\\"));
  EXPECT_FALSE(FileExists(file + "\\\\"));
  EXPECT_FALSE(FileExists(dir));
  EXPECT_FALSE(FileExists(dir + "\\"));
  EXPECT_FALSE(FileExists(dir + "/missing.wav"));
  EXPECT_FALSE(FileExists(std::string()));
}

// --- Run-time conversions -------------------------------------------------------

TEST(LauncherFormsRt, TextForms) {
  // Str keeps a place for the sign, so zero and positive numbers begin with a blank. FormatHash
  // adds none and gives empty text for zero.
  EXPECT_EQ(rt::Str(2000), " 2000");
  EXPECT_EQ(rt::Str(0), " 0");
  EXPECT_EQ(rt::Str(-5), "-5");
  EXPECT_EQ(rt::FormatHash(0), "");
  EXPECT_EQ(rt::FormatHash(12), "12");
  EXPECT_EQ(rt::FormatHash(-3), "-3");
}

TEST(LauncherFormsRt, NumberReading) {
  const std::pair<const char*, double> vals[] = {
      {" 1234", 1234},
      {"1234abc", 1234},
      {"", 0},
      {"abc", 0},
      {"  -12.5x", -12.5},
      {"1 2 3", 123},
      {"1e3", 1000},
      {"2e", 2},
      {"+7", 7},
      {".5", 0.5},
      {"4294967295", 4294967295.0},
  };
  // Val takes as much of the start as reads as a number and gives 0 when nothing does. It skips
  // blanks between digits, so "1 2 3" is 123, and drops an exponent without digits, so "2e" is 2.
  for (const auto& [text, v] : vals) EXPECT_DOUBLE_EQ(rt::Val(text), v) << text;
  // ToNumber, in contrast, needs the whole text to be one number; blanks around it are accepted,
  // blanks inside are not.
  EXPECT_EQ(rt::ToNumber(" 2000 "), 2000.0);
  EXPECT_EQ(rt::ToNumber("-1.5"), -1.5);
  EXPECT_EQ(rt::ToNumber("abc"), std::nullopt);
  EXPECT_EQ(rt::ToNumber("12abc"), std::nullopt);
  EXPECT_EQ(rt::ToNumber("1 2"), std::nullopt);
  EXPECT_EQ(rt::ToNumber(""), std::nullopt);
  EXPECT_EQ(rt::ToNumber("-"), std::nullopt);
}

TEST(LauncherFormsRt, TextCountsCharacters) {
  const std::string mixed = "a曲ソ😀b";  // 1, 3, 3, 4 and 1 bytes
  // Five characters in twelve bytes, so a count of bytes would show at once.
  EXPECT_EQ(rt::Len(mixed), 5u);
  EXPECT_EQ(rt::Left(mixed, 2), "a曲");
  EXPECT_EQ(rt::Left(mixed, 9), mixed);
  EXPECT_EQ(rt::Right(mixed, 2), "😀b");
  EXPECT_EQ(rt::Right(mixed, 9), mixed);
  // The start position counts from zero: 1 skips the "a". A start beyond the end gives empty text.
  EXPECT_EQ(rt::Mid(mixed, 1, 2), "曲ソ");
  EXPECT_EQ(rt::Mid(mixed, 3), "😀b");
  EXPECT_EQ(rt::Mid(mixed, 7), "");
  EXPECT_EQ(rt::Left("", 3), "");
  // A byte that begins no well-formed sequence is one character.
  const std::string broken = "x\xE6\x9Bz\xFF";
  // E6 9B begins a three-byte sequence that the z breaks off, so each of the two bytes counts
  // alone: x, E6, 9B, z and FF make five.
  EXPECT_EQ(rt::Len(broken), 5u);
  EXPECT_EQ(rt::Right(broken, 2), "z\xFF");
  // Letters outside ASCII stay as they are, the full-width m included.
  EXPECT_EQ(rt::UCaseAscii("aZ曲ｍp3ß"), "AZ曲ｍP3ß");
}

TEST(LauncherFormsRt, IntegerConversions) {
  EXPECT_EQ(rt::Int(2000.9), 2000);
  EXPECT_EQ(rt::Int(-1.5), -2);
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, whereas Int rounds down.
  EXPECT_EQ(rt::CInt(2.5), 2);
  EXPECT_EQ(rt::CInt(3.5), 4);
  EXPECT_EQ(rt::CInt(-2.5), -2);
  EXPECT_EQ(rt::CInt(32767.4), 32767);
  // Rounding comes before the range check: 32767.5 becomes 32768 and is refused, while -32768.5
  // becomes -32768 and still fits.
  EXPECT_EQ(rt::CInt(32767.5), std::nullopt);
  EXPECT_EQ(rt::CInt(-32768.5), -32768);
  EXPECT_EQ(rt::CInt(-32768.6), std::nullopt);
  EXPECT_EQ(rt::CInt(NAN), std::nullopt);
  // CLng has the signed 32-bit range, so the largest unsigned value is refused rather than wrapped
  // to -1.
  EXPECT_EQ(rt::CLng(4294967295.0), std::nullopt);
  EXPECT_EQ(rt::CLng(2147483647.0), 2147483647);
}

}  // namespace
