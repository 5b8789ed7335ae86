// The system services the Windows launcher stands on, through our own
// interfaces: code page conversion as the Linux build converts, the
// program's folder, MCI's answers and error texts, the wave player.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/sound/mci.h"
#include "platform/program_path.h"
#include "platform/sound/wave_player.h"
#include "tests/support/wine_support.h"

namespace {

TEST(CodepageWin, ConvertsAsTheLinuxBuildDoes) {
  // The settings keys, byte for byte.
  EXPECT_EQ(nv::Utf8ToCp932("BGM区分"), std::string("BGM\x8B\xE6\x95\xAA"));
  EXPECT_EQ(nv::Utf8ToCp932("BGMﾘﾋﾟｰﾄ"), std::string("BGM\xD8\xCB\xDF\xB0\xC4"));
  EXPECT_EQ(nv::Utf8ToCp932("BGMﾌｧｲﾙ"), std::string("BGM\xCC\xA7\xB2\xD9"));
  EXPECT_EQ(nv::Utf8ToCp932("ソ"), std::string("\x83\x5C"));
  EXPECT_EQ(nv::Utf8ToCp932(""), std::string());
  // Characters whose second byte is a backslash, and CP932's extensions.
  for (const char* s : {"ソ表\\a", "～①", "C:\\ユーザー\\曲.mp3", "plain ASCII"}) {
    const auto bytes = nv::Utf8ToCp932(s);
    ASSERT_TRUE(bytes) << s;
    EXPECT_EQ(nv::Cp932ToUtf8(*bytes), s);
  }
  // No best fit: these have no CP932 form and must not get a look-alike.
  for (const char* s : {"naïve", "☃", "😀", "\xFF invalid UTF-8"})
    EXPECT_FALSE(nv::Utf8ToCp932(s).has_value()) << s;
  // Bytes that start no valid character: one U+FFFD each, the rest read.
  EXPECT_EQ(nv::Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");
  EXPECT_EQ(nv::Cp932ToUtf8("\x81\x20"
                            "b"),
            "\xEF\xBF\xBD b");
  EXPECT_EQ(nv::Cp932ToUtf8("\x83\x5C\x81"), "ソ\xEF\xBF\xBD");
}

TEST(ProgramPathWin, FolderAndFileSystemNames) {
  char own[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, own, MAX_PATH), 0u);
  std::string folder(own);
  folder.erase(folder.find_last_of('\\'));
  EXPECT_EQ(nv::FileSystemName(nv::ProgramFolder()), folder);
  EXPECT_NE(nv::ProgramFolder().back(), '\\');

  EXPECT_EQ(nv::FileSystemName("C:\\曲\\ソ.mp3"), "C:\\\x8B\xC8\\\x83\x5C.mp3");
  EXPECT_EQ(nv::FileSystemName("C:\\☃.mp3"), "") << "no ANSI form: no name at all";
  EXPECT_EQ(nv::FromFileSystemName("C:\\\x8B\xC8"), "C:\\曲");
}

TEST(ProgramPathWin, AProgramInAJapaneseFolderFindsItself) {
  // The probe copied into a folder whose name needs CP932 and into a root.
  for (const std::string folder : {"C:\\曲ソ", "C:\\"}) {
    const std::string ansi = *nv::Utf8ToCp932(folder);
    CreateDirectoryA(ansi.c_str(), nullptr);
    const std::string copy = ansi + (folder.back() == '\\' ? "" : "\\") + "probe.exe";
    ASSERT_TRUE(CopyFileA(nvwin::WinPath(NV_FOLDER_PROBE).c_str(), copy.c_str(), FALSE));
    const std::string out = nvwin::UnixWorld() + "/folder.txt";
    nvwin::Process p = nvwin::Process::Start(copy, "\"" + nvwin::WinPath(out) + "\"");
    ASSERT_EQ(p.Wait(30000), 0) << folder;
    EXPECT_EQ(nvwin::ReadBytes(nvwin::WinPath(out)), folder);
  }
}

TEST(MciWin, RepliesErrorsAndUntouchedBuffers) {
  std::vector<std::pair<std::string, uint32_t>> seen;
  nv::MciSetObserver([&](std::string_view c, uint32_t code) { seen.emplace_back(c, code); });
  char reply[64];
  std::strcpy(reply, "kept");
  // No drive here: the device cannot be opened, and the reply stays.
  const uint32_t cd = nv::MciSendString("open cdaudio", reply, sizeof reply);
  EXPECT_NE(cd, 0u);
  EXPECT_STREQ(reply, "kept");
  EXPECT_NE(nv::MciSendString("status cdaudio current track", reply, sizeof reply), 0u);
  EXPECT_STREQ(reply, "kept");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("open cdaudio"), cd));
  nv::MciSetObserver(nullptr);

  char text[256];
  ASSERT_TRUE(nv::MciGetErrorString(263, text, sizeof text));
  EXPECT_GT(std::strlen(text), 0u);
  std::strcpy(text, "kept");
  EXPECT_FALSE(nv::MciGetErrorString(0xFFFF, text, sizeof text)) << "a code without a text";
  EXPECT_STREQ(text, "kept");
}

TEST(WavePlayerWin, DevicesAndAFileThatIsNotThere) {
  EXPECT_GT(nv::WaveOutGetNumDevs(), 0u);
  // Played to its end before the call returns: there is nothing to play.
  EXPECT_FALSE(nv::PlaySound("C:\\no such.wav", nv::kSndSync | nv::kSndNoDefault));
  EXPECT_TRUE(nv::PlaySound(nullptr, 0)) << "stopping nothing";
}

}  // namespace
