// The platform pieces of the Windows build: the hand-over folder on drive
// C, the settings file written byte for byte by our profile code (Wine's
// own profile API would drop the blank in "Num= 2000") and read as the
// system reads it, and opening files without waiting on a pipe.
#include <gtest/gtest.h>

#include <windows.h>
// Its ReplaceFile macro would rename the profile's own.
#undef ReplaceFile

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/contract.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "platform/safe_open.h"
#include "tests/support/wine_support.h"

namespace {

// Shift_JIS bytes of the music keys.
const std::string kBgmModeKey = "BGM\x8B\xE6\x95\xAA";  // BGM区分
const std::string kBgmFileKey = "BGM\xCC\xA7\xB2\xD9";  // BGMﾌｧｲﾙ
const std::string kPath = "C:\\t_vosk_temp\\Nivorelle.ini";

int FilesIn(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return n;
}

TEST(HandoverWin, TheFolderIsOnDriveC) {
  EXPECT_EQ(nv::HandoverFolder(), "C:\\t_vosk_temp");
  ASSERT_TRUE(nv::CreateHandoverFolder());
  const DWORD attributes = GetFileAttributesA("C:\\t_vosk_temp");
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(nv::CreateHandoverFolder()) << "a second time: already there";
  EXPECT_EQ(nv::HandoverPath(nv::kSettingsFileName), kPath);
}

TEST(HandoverWin, AFileInTheFoldersPlaceIsNotUsed) {
  ASSERT_TRUE(nvwin::WriteBytes("C:\\t_vosk_temp", "not a folder"));
  EXPECT_FALSE(nv::CreateHandoverFolder());
  std::string why;
  EXPECT_FALSE(nv::OpenHandoverFolder(&why).IsOpen());
  EXPECT_EQ(why, "it is not a folder");
  EXPECT_EQ(nv::HandoverPath(nv::kSettingsFileName), "");
  DeleteFileA("C:\\t_vosk_temp");
}

// While either program holds the folder, no one can move it aside or
// remove it, so the files it names under it are the checked folder's.
TEST(HandoverWin, TheHeldFolderCannotBeMovedOrRemoved) {
  ASSERT_TRUE(nv::CreateHandoverFolder());
  {
    const nv::Folder held = nv::OpenHandoverFolder();
    ASSERT_TRUE(held.IsOpen());
    EXPECT_FALSE(MoveFileExA("C:\\t_vosk_temp", "C:\\moved", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(RemoveDirectoryA("C:\\t_vosk_temp"));
    const nv::Folder again = nv::OpenHandoverFolder();
    EXPECT_TRUE(again.IsOpen()) << "both programs may hold it at once";
    ASSERT_TRUE(nv::WriteFileReplacing(held, nv::kFrontTextureName, "front"));
    ASSERT_TRUE(nv::profile::ReplaceFile(held, nv::kSettingsFileName, "[Section]\r\nNum= 5\r\n"));
    EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, again, nv::kSettingsFileName), 5);
    EXPECT_EQ(nvwin::ReadBytes("C:\\t_vosk_temp\\Tavorine1.alo"), "front");
  }
  EXPECT_EQ(FilesIn("C:\\t_vosk_temp"), 2) << "no temporary file left beside them";
  ASSERT_TRUE(MoveFileExA("C:\\t_vosk_temp", "C:\\moved", 0)) << "let go with the handle";
  ASSERT_TRUE(MoveFileExA("C:\\moved", "C:\\t_vosk_temp", 0));
}

// A link in the folder's place, made on the Unix side (Wine makes no
// Windows links, and reports a Unix one as a reparse point), is not used.
TEST(HandoverWin, ALinkInTheFoldersPlaceIsNotUsed) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (!prefix) GTEST_SKIP() << "not under Wine";
  ASSERT_TRUE(CreateDirectoryA("C:\\elsewhere", nullptr));
  std::string line = std::string("/bin/ln -s ") + prefix + "/drive_c/elsewhere " + prefix +
                     "/drive_c/t_vosk_temp";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA("Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 250 && GetFileAttributesA("C:\\t_vosk_temp") == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(20);
  const DWORD attributes = GetFileAttributesA("C:\\t_vosk_temp");
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "no link made, or not seen as one";

  EXPECT_FALSE(nv::CreateHandoverFolder());
  std::string why;
  EXPECT_FALSE(nv::OpenHandoverFolder(&why).IsOpen());
  EXPECT_EQ(why, "it is a link");
  EXPECT_EQ(nv::HandoverPath(nv::kSettingsFileName), "");
  EXPECT_FALSE(nv::profile::WriteString("Section", "Num", " 5", kPath));
  EXPECT_FALSE(nv::WriteFileReplacing("C:\\t_vosk_temp", nv::kFrontTextureName, "x"));
  ASSERT_TRUE(nvwin::WriteBytes("C:\\elsewhere\\Nivorelle.ini", "[Section]\r\nNum= 9\r\n"));
  EXPECT_EQ(nv::profile::GetInt("Section", "Num", 2000, kPath), 2000) << "nothing read through it";
  EXPECT_EQ(FilesIn("C:\\elsewhere"), 1);
}

TEST(ProfileWin, WritesTheExactBytesAndTheSystemReadsThem) {
  ASSERT_TRUE(nv::CreateHandoverFolder());
  ASSERT_TRUE(nv::profile::WriteString("Section", "Num", " 2000", kPath));
  ASSERT_TRUE(nv::profile::WriteString("Section", kBgmModeKey, " 2", kPath));
  ASSERT_TRUE(nv::profile::WriteString("Section", kBgmFileKey, "C:\\\x83\x5C\x95\x5C.mp3", kPath));
  ASSERT_TRUE(nv::profile::WriteString("Section", "Num", " 150", kPath));
  EXPECT_EQ(nvwin::ReadBytes(kPath), "[Section]\r\nNum= 150\r\n" + kBgmModeKey + "= 2\r\n" +
                                         kBgmFileKey + "=C:\\\x83\x5C\x95\x5C.mp3\r\n");
  EXPECT_EQ(FilesIn("C:\\t_vosk_temp"), 1) << "no temporary file left beside it";

  // The system's profile API (code page 932) reads what we wrote.
  EXPECT_EQ(GetPrivateProfileIntA("Section", "Num", 7, kPath.c_str()), 150);
  EXPECT_EQ(GetPrivateProfileIntA("Section", kBgmModeKey.c_str(), 7, kPath.c_str()), 2);
  char value[256] = {};
  GetPrivateProfileStringA("Section", kBgmFileKey.c_str(), "", value, sizeof value, kPath.c_str());
  EXPECT_EQ(std::string(value), "C:\\\x83\x5C\x95\x5C.mp3") << "ソ and 表 end in a backslash byte";
}

// Our reader and the system's agree on what the settings file can hold.
TEST(ProfileWin, ReadsAsTheSystemReads) {
  ASSERT_TRUE(nv::CreateHandoverFolder());
  struct Case {
    const char* contents;
    const char* key;
  } cases[] = {
      {"[Section]\r\nNum= 2000\r\n", "Num"},
      {"[section]\r\nnum=120\r\n", "Num"},
      {"[Other]\r\nNum=5\r\n[Section]\r\nNum=6\r\n", "Num"},
      {"[Section]\r\nNum=12abc\r\n", "Num"},
      {"[Section]\r\nNum=-40\r\n", "Num"},
      {"[Section]\r\nWidth= 1024\r\nHeight= 768\r\n", "Height"},
      {"[Section]\n"
       "BGM\x8B\xE6\x95\xAA= 1\n",
       "BGM\x8B\xE6\x95\xAA"},
      {"[Section]\r\nOther=1\r\n", "Num"},
      {"", "Num"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(nvwin::WriteBytes(kPath, c.contents));
    EXPECT_EQ(nv::profile::GetInt("Section", c.key, 2000, kPath),
              int(GetPrivateProfileIntA("Section", c.key, 2000, kPath.c_str())))
        << c.contents;
  }
}

TEST(SafeOpenWin, OnlyRegularFilesAndNeverWaiting) {
  ASSERT_TRUE(nv::CreateHandoverFolder());
  ASSERT_TRUE(nvwin::WriteBytes(kPath, "[Section]\r\nNum= 100\r\n"));
  EXPECT_EQ(nv::profile::ReadFile(kPath).value_or("?"), "[Section]\r\nNum= 100\r\n");
  EXPECT_TRUE(nv::IsReadable(kPath));

  errno = 0;
  EXPECT_EQ(nv::FopenForReading("C:\\t_vosk_temp\\missing.ini"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(nv::FopenForReading("C:\\t_vosk_temp"), nullptr) << "a folder";

  // A pipe whose server never writes: refused at once, not waited on.
  const char* pipeName = "\\\\.\\pipe\\nivorelle-test";
  const HANDLE server = CreateNamedPipeA(pipeName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                         4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const auto start = std::chrono::steady_clock::now();
  errno = 0;
  EXPECT_EQ(nv::FopenForReading(pipeName), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  CloseHandle(server);
}

TEST(SafeOpenWin, ReplacingKeepsOneFileAndLeavesNoTemporary) {
  ASSERT_TRUE(nv::CreateHandoverFolder());
  ASSERT_TRUE(nv::WriteFileReplacing("C:\\t_vosk_temp", "Tavorine1.alo", "first"));
  ASSERT_TRUE(nv::WriteFileReplacing("C:\\t_vosk_temp", "Tavorine1.alo", "second"));
  EXPECT_EQ(nvwin::ReadBytes("C:\\t_vosk_temp\\Tavorine1.alo"), "second");
  EXPECT_EQ(FilesIn("C:\\t_vosk_temp"), 1);
  EXPECT_FALSE(nv::WriteFileReplacing("C:\\t_vosk_temp", "sub\\name", "x"));
  EXPECT_FALSE(nv::WriteFileReplacing("C:\\no\\such\\folder", "name", "x"));

  // The same through the held folder; one name in it, nothing beyond.
  const nv::Folder held = nv::OpenHandoverFolder();
  ASSERT_TRUE(nv::WriteFileReplacing(held, "Tavorine1.alo", "third"));
  EXPECT_EQ(nvwin::ReadBytes("C:\\t_vosk_temp\\Tavorine1.alo"), "third");
  EXPECT_EQ(FilesIn("C:\\t_vosk_temp"), 1);
  for (const char* name : {"", ".", "..", "sub\\name", "sub/name", "C:name", "..\\escape"}) {
    errno = 0;
    EXPECT_FALSE(nv::WriteFileReplacing(held, name, "x")) << name;
    EXPECT_EQ(nv::OpenForReading(held, name), -1) << name;
    EXPECT_EQ(errno, EINVAL) << name;
  }
  EXPECT_EQ(GetFileAttributesA("C:\\escape"), INVALID_FILE_ATTRIBUTES);
  // A folder in the name's place is not replaced, and no temporary is left.
  ASSERT_TRUE(CreateDirectoryA("C:\\t_vosk_temp\\Tavorine2.alo", nullptr));
  EXPECT_FALSE(nv::WriteFileReplacing(held, "Tavorine2.alo", "x"));
  EXPECT_EQ(FilesIn("C:\\t_vosk_temp"), 1);
}

}  // namespace
