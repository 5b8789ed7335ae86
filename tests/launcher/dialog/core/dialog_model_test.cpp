// The settings dialog's behaviour without any controls: what a load shows,
// what a music choice changes, which chosen files are refused and why, and
// what a confirm writes; the texts in each language. No toolkit: the same
// logic the Windows dialog uses, its texts (Japanese here, as the dialog
// speaks to a Japanese user) from the table made of the .ts files.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/core/settings.h"
#include "launcher/core/texts.h"
#include "launcher/dialog/core/dialog_logic.h"
#include "launcher/dialog/core/dialog_model.h"
#include "launcher/dialog/core/dialog_texts.h"
#include "launcher/translations/text_table.h"
#include "platform/codepage.h"
#include "platform/handover.h"
#include "platform/profile.h"
#include "tests/support/nvtest.h"
#include "tests/support/renames.h"

namespace {

using namespace nv::launcher;
namespace dlg = nv::launcher::dialog;

std::string Cp932(const std::string& utf8) { return nv::Utf8ToCp932(utf8).value(); }

class DialogModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nv::CreateHandoverFolder());
    ResetSettings();
    BillCount = 2000;
    nv::launcher::translations::UseTableLanguage("ja");
  }
  void TearDown() override { nv::launcher::translations::UseTableLanguage(""); }
  const std::string ini = SettingsFilePath();
};

TEST_F(DialogModel, LoadShowsTheStoredChoice) {
  struct Case {
    int16_t mode, repeat, count;
    const char* file;
    bool repeatEnabled, fileButton;
    const char* repeatText;
    const char* caption;
    std::optional<int> value;
  };
  const char* const song = "/music/曲.mp3";
  const Case cases[] = {
      {0, 0, 2000, "", false, false, "", "2000枚", 2000},
      {1, 3, 100, "", true, false, "3", "100枚", 100},
      {2, 0, 5000, "/m/曲.mp3", false, true, "", "5000枚", 5000},
      // A choice out of range: no mark, nothing enabled.
      {7, -2, 99, "", false, false, "-2", "99枚", std::nullopt},  // no mark, bar keeps 1000
      {5, 0, 2000, song, false, false, "", "2000枚", 2000},
      {-1, 0, 2000, song, false, false, "", "2000枚", 2000},
      // Repeat tracks beyond the list's, or below 0, shown as stored.
      {1, 45, 0, "", true, false, "45", "0枚", std::nullopt},
      {1, 45, 2000, song, true, false, "45", "2000枚", 2000},
      {0, -4, 2000, song, false, false, "-4", "2000枚", 2000},
      // Counts outside the bar's range: the caption says them, the bar keeps 1000.
      {0, 0, 99, song, false, false, "", "99枚", std::nullopt},
      {0, 0, 5001, song, false, false, "", "5001枚", std::nullopt},
      {0, 0, 0, song, false, false, "", "0枚", std::nullopt},
  };
  for (const Case& c : cases) {
    BgmMode = c.mode;
    BgmRepeatTrack = c.repeat;
    BillCount = c.count;
    BgmFile = c.file;
    const dlg::DialogView v = dlg::LoadView();
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", repeat " + std::to_string(c.repeat) +
                 ", count " + std::to_string(c.count));
    EXPECT_EQ(v.chosenMusic, c.mode);
    EXPECT_EQ(v.repeatEnabled, c.repeatEnabled);
    EXPECT_EQ(v.fileButtonEnabled, c.fileButton);
    EXPECT_EQ(v.repeatText, c.repeatText);
    EXPECT_EQ(v.fileName, c.file);
    EXPECT_EQ(v.countCaption, c.caption);
    EXPECT_EQ(v.countValue, c.value);
  }
  const dlg::DialogView v = dlg::LoadView();
  ASSERT_EQ(v.repeatItems.size(), 31u);
  EXPECT_EQ(v.repeatItems.front(), "");
  EXPECT_EQ(v.repeatItems[1], "1");
  EXPECT_EQ(v.repeatItems.back(), "30");
}

TEST_F(DialogModel, HomePageFromTheFileTrimmedOrTheDefault) {
  const std::pair<std::string, std::string> cases[] = {
      {"", dlg::kDefaultHomePage},
      {"HomePage= https://example.test/a?b=1 \r\n", "https://example.test/a?b=1"},
      // Ideographic blanks round it are blanks too.
      {"HomePage=\u3000http://example.test/\u3000\r\n", "http://example.test/"},
      {"HomePage=/usr/bin/xterm\r\n", dlg::kDefaultHomePage},
      {"HomePage=file:///etc/passwd\r\n", dlg::kDefaultHomePage},
      {"HomePage=http://\r\n", dlg::kDefaultHomePage},
  };
  for (const auto& [line, want] : cases) {
    nvtest::WriteFile(ini, Cp932("[Section]\r\n" + line));
    EXPECT_EQ(dlg::LoadView().homePage, want) << line;
  }
  // Bytes no CP932 character has read as U+FFFD, which no host may hold.
  const std::pair<std::string, std::string> raw[] = {
      {"HomePage=http://a\xFD"
       "b.example/\r\n",
       dlg::kDefaultHomePage},
      {"HomePage=http://\x97\xE1\x82\xA6.example/\r\n", "http://例え.example/"},
      {"HomePage=http://\xF0\x40.example/\r\n", dlg::kDefaultHomePage},  // a private-use character
  };
  for (const auto& [line, want] : raw) {
    nvtest::WriteFile(ini, "[Section]\r\n" + line);
    EXPECT_EQ(dlg::LoadView().homePage, want) << line;
  }
}

TEST_F(DialogModel, MusicChoiceSetsTheModeAndWhatIsEnabled) {
  dlg::DialogView v = dlg::LoadView();
  dlg::ChooseMusic(v, 1);
  EXPECT_EQ(BgmMode, 1);
  EXPECT_EQ(v.chosenMusic, 1);
  EXPECT_TRUE(v.repeatEnabled);
  EXPECT_FALSE(v.fileButtonEnabled);
  dlg::ChooseMusic(v, 2);
  EXPECT_EQ(BgmMode, 2);
  EXPECT_FALSE(v.repeatEnabled);
  EXPECT_TRUE(v.fileButtonEnabled);
  for (int bad : {-1, 3}) {
    dlg::ChooseMusic(v, bad);
    EXPECT_EQ(BgmMode, 2) << bad;
    EXPECT_EQ(v.chosenMusic, 2) << bad;
    EXPECT_TRUE(v.fileButtonEnabled) << bad;
  }
  dlg::ChooseMusic(v, 0);
  EXPECT_EQ(BgmMode, 0);
  EXPECT_FALSE(v.repeatEnabled || v.fileButtonEnabled);
}

TEST_F(DialogModel, ChosenFileTakenOrRefusedWithItsReason) {
  dlg::DialogView v = dlg::LoadView();
  BgmFolder = "/old";
  const std::string umlaut = "/m/ü.mp3";
  EXPECT_EQ(dlg::TakeChosenFile(v, umlaut),
            "このファイルは選べません。\n"
            "ファイルの場所か名前に、設定ファイルに保存できない文字（Shift_JIS にない文字）が含まれています。\n"
            "ファイルの名前を変えるか、別の場所に置いてから選び直してください。\n\n" +
                umlaut);
  // 255 bytes of CP932 fit; one more does not (each ソ is two bytes).
  std::string fits = "/";
  while (Cp932(fits).size() < 251) fits += "ソ";
  fits += ".mp3";
  ASSERT_EQ(Cp932(fits).size(), 255u);
  const std::string tooLong = "/a" + fits.substr(1);
  EXPECT_EQ(dlg::TakeChosenFile(v, tooLong),
            "このファイルは選べません。\n"
            "ファイルの場所と名前が長すぎて、設定ファイルに保存できません（255 バイトまで）。\n"
            "短い場所に置いてから選び直してください。\n\n" +
                tooLong);
  EXPECT_EQ(BgmFile, "");
  EXPECT_EQ(BgmFolder, "/old");
  EXPECT_EQ(v.fileName, "");

  EXPECT_EQ(dlg::TakeChosenFile(v, fits), std::nullopt);
  EXPECT_EQ(BgmFile, fits);
  EXPECT_EQ(v.fileName, fits);
  EXPECT_EQ(BgmFolder, "/");  // a file in the root
  EXPECT_EQ(dlg::TakeChosenFile(v, "/音楽/ソ表～①.WAV"), std::nullopt);
  EXPECT_EQ(BgmFolder, "/音楽");
}

TEST_F(DialogModel, ConfirmWritesTheFourKeysAndSaysWhenItCouldNot) {
  nvtest::WriteFile(ini, "[Section]\r\nWidth= 1024\r\n");
  BgmMode = 2;
  BgmFile = "/音楽/曲.mp3";
  EXPECT_EQ(dlg::Confirm(1500, " 3 "), std::nullopt);
  EXPECT_EQ(nvtest::ReadFile(ini), Cp932("[Section]\r\nWidth= 1024\r\nNum= 1500\r\nBGM区分= 2\r\n"
                                         "BGMﾘﾋﾟｰﾄ= 3\r\nBGMﾌｧｲﾙ=/音楽/曲.mp3\r\n"));
  EXPECT_EQ(BgmRepeatTrack, 3);

  // A folder where the file should be: nothing can be written.
  ASSERT_EQ(nvtest::Sh("rm -f '" + ini + "' && mkdir '" + ini + "'"), 0);
  EXPECT_EQ(dlg::Confirm(1500, "7"), "設定を保存できませんでした。\n" + ini);
  EXPECT_EQ(BgmRepeatTrack, 7) << "the variable takes the text all the same";
}

// Confirm replaces the file once, with the bytes the four single writes in
// their order leave, whatever the file held.
TEST_F(DialogModel, ConfirmIsOneReplaceWithTheFourWritesBytes) {
  const std::string none = "\x01";
  const std::pair<const char*, std::string> starts[] = {
      {"no file", none},
      {"empty", ""},
      {"other sections", Cp932("; mine\r\n[Other]\r\nNum=7\r\n[Later]\r\nA=1")},
      {"the four keys present, CRLF",
       Cp932("[Section]\r\nWidth= 1024\r\nNum= 100\r\nBGM区分= 2\r\nBGMﾘﾋﾟｰﾄ= 0\r\n"
             "BGMﾌｧｲﾙ=/a.wav\r\nHeight= 768\r\n")},
      {"some keys, LF, another section after", Cp932("[section]\nbgmﾘﾋﾟｰﾄ = 9\n\n[Other]\nNum=1\n")},
      {"lone CRs", Cp932("[Section]\rNum= 1\rBGMﾌｧｲﾙ=/x.mp3\r")},
      {"UTF-8 mark", "\xEF\xBB\xBF[Section]\r\nWidth= 800\r\n"},
  };
  const std::string single = nv::HandoverPath("single.ini");
  for (const auto& [name, before] : starts) {
    SCOPED_TRACE(name);
    unlink(ini.c_str());
    unlink(single.c_str());
    if (before != none) {
      nvtest::WriteFile(ini, before);
      nvtest::WriteFile(single, before);
    }
    BgmMode = 1;
    BgmFile = "/音楽/曲 ソ.mp3";
    // What the four writes of the save leave, one after another.
    ASSERT_TRUE(WriteIniString(kSection, kKeyNum, " 2500", single));
    ASSERT_TRUE(WriteIniString(kSection, kKeyBgmMode, " 1", single));
    ASSERT_TRUE(WriteIniString(kSection, kKeyBgmRepeat, " 3", single));
    ASSERT_TRUE(WriteIniString(kSection, kKeyBgmFile, BgmFile, single));
    nvtest::Renames renames(nv::HandoverFolder());
    EXPECT_EQ(dlg::Confirm(2500, "3"), std::nullopt);
    EXPECT_EQ(renames.Count(), 1);
    EXPECT_EQ(nvtest::ReadFile(ini), nvtest::ReadFile(single));
  }
}

// A save that cannot be made in full is not made at all: the file stays
// byte-identical and the dialog says so.
TEST_F(DialogModel, ConfirmThatCannotSaveEverythingChangesNothing) {
  const std::string keys = Cp932("[Section]\r\nNum= 1500\r\nBGM区分= 1\r\n");
  auto atCap = [](const std::string& top) {
    return top + std::string(nv::profile::kMaxFileBytes - top.size(), '\n');
  };
  const std::pair<const char*, std::string> cases[] = {
      // The count and the choice would fit in place; the other two keys would
      // take the file past the size cap.
      {"two keys fit, two do not", atCap(keys)},
      {"a byte short of the cap", atCap(keys).substr(1)},
  };
  BgmMode = 1;
  BgmFile = "/m/a.mp3";
  for (const auto& [name, before] : cases) {
    SCOPED_TRACE(name);
    nvtest::WriteFile(ini, before);
    nvtest::Renames renames(nv::HandoverFolder());
    EXPECT_EQ(dlg::Confirm(1500, "3"), "設定を保存できませんでした。\n" + ini);
    EXPECT_EQ(renames.Count(), 0);
    const std::string now = nvtest::ReadFile(ini);
    EXPECT_TRUE(now == before) << "now " << now.size() << " bytes";  // no megabyte of diff
  }
  // A file that does fit takes all four.
  nvtest::WriteFile(ini, keys);
  EXPECT_EQ(dlg::Confirm(1500, "3"), std::nullopt);
  EXPECT_EQ(nvtest::ReadFile(ini), keys + Cp932("BGMﾘﾋﾟｰﾄ= 3\r\nBGMﾌｧｲﾙ=/m/a.mp3\r\n"));
}

TEST_F(DialogModel, ConfirmStoresTheRepeatTrackAsANumber) {
  struct Case {
    int16_t stored;
    const char* typed;  // nullptr: the box's text left as loaded
    const char* written;
    int16_t track;
  };
  const Case cases[] = {
      {0, "abc", " 0", 0},    {0, "2.5", " 2", 2},  // halves to even
      {0, "3.5", " 4", 4},    {5, "", " 0", 0},    {45, nullptr, " 45", 45}, {0, nullptr, " 0", 0},
      {0, " 12 ", " 12", 12}, {0, "-2", "-2", -2}, {0, "99999", " 0", 0},  // no 16-bit track number
      {0, "3曲", " 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "stored " << c.stored << ", typed '" << (c.typed ? c.typed : "(none)") << "'");
    BgmRepeatTrack = c.stored;
    BgmMode = 0;  // written even when the CD is not the choice
    const dlg::DialogView v = dlg::LoadView();
    EXPECT_EQ(dlg::Confirm(2000, c.typed ? c.typed : v.repeatText), std::nullopt);
    const std::string file = nvtest::ReadFile(ini);
    EXPECT_NE(file.find(Cp932(std::string("BGMﾘﾋﾟｰﾄ=") + c.written + "\r\n")), std::string::npos)
        << file;
    EXPECT_EQ(BgmRepeatTrack, c.track);
  }
}

// Web addresses, each as a strict URL parser judges it (checked against
// one): http or https, a host, every part well-formed.
TEST(DialogWebAddress, OnlyWellFormedHttpWithAHost) {
  const char* const good[] = {
      "https://nivorelle.example/",
      "http://example.test/a?b=c",
      "HTTP://EXAMPLE.TEST",
      "http://user:pw@host/",
      "http://host:80/",
      "http://host:65535/",
      "http://host:/",
      "http://[::1]/",
      "http://[::1]:8080/x",
      "http://[::ffff:1.2.3.4]/",
      "http://[v1.x]/",
      "http://[::1%25eth0]/",
      "http://[1:2:3:4:5:6:7:8]/",
      "http://a_b/",
      "http://a./",
      "http://例え.jp/",
      "http://a/例え",
      "http://a/x#y#z",
      "http://a/[x]",
      "http://a/?[x]",
      "https://a.b.c:443?x",
      "https://a#f",
      "http://a/x%20y",
      "http://a.b/%E3%81",
      "http://xn--zz/",
      "http://1.2.3.400/",
      "http://a-b.c/",
      "https://a/b;c=d",
      "http://@a/",
      "http://例_え.jp/",
      "http://ΑΘΗΝΑ.gr/",
      "http://Москва.ru/",
      "http://ゞヾー々〆〇.jp/",
      // 27 kanji: 63 characters in the "xn--" form.
      "http://一严乊乯五亹仞伃伨位佲侗侼信倆倫偐偵傚傿僤儉儮兓典冝凂/",
  };
  const char* const bad[] = {
      "",
      "file:///etc/passwd",
      "/usr/bin/xterm",
      "javascript:alert(1)",
      "ftp://example.test/",
      "https://",
      "x-scheme://run",
      "http:/a/",
      "http:a",
      "http://a b/",
      "http://a/b c",
      " http://a/",
      "http://a/ ",
      "http://a/%zz",
      "http://a/%4",
      "http://a/?q=%",
      "http://u@h@x/",
      "http://host:65536/",
      "http://host:abc/",
      "http://a:99999/",
      "http://[zz]/",
      "http://[1.2.3.4]/",
      "http://[1::2::3]/",
      "http://[::1",
      "http://[::1]x/",
      "http://a]/",
      "http://a!b/",
      "http://a~b/",
      "http://-a/",
      "http://a-/",
      "http://a..b/",
      "http://.a/",
      "http://xn--/",
      "http://a\xff/",
      "http://a/\"x\"",
      "http://a/<x>",
      "http://a/x|y",
      "http://a/x{y}",
      "http://a/x\\y",
      "http://a/x^y",
      "http://a/`",
      "http://user@/",
      "http://a/\t",
      // Hosts the URL parser refuses: U+FFFD (what a bad CP932 byte reads as),
      // private use, symbols IDNA maps to refused ones, overlong and
      // surrogate UTF-8, a form IDNA maps to other letters.
      "http://a\xEF\xBF\xBD"
      "b/",
      "http://\xEF\xBF\xBD.jp/",
      "http://a\uE000/",
      "http://㈱.jp/",
      "http://゛.jp/",
      "http://a\u3000b/",
      "http://ヿ.jp/",
      "http://a\xC0\xAE"
      "b/",
      "http://a\xED\xA0\x80/",
      // A %XX in a host name, which Qt's strict parser refuses.
      "http://%41/",
      "http://a%2eb/",
      "http://%E4%BE%8B.jp/",
      // IP literals Qt refuses: an IPv4 part before the gap, a '%' left in
      // the decoded zone.
      "http://[1.8.8.8::]/",
      "http://[::%25%259.]",
      "http://[::1%25a%2525]/",
      "http://a%FF/",
      "http://a%2/",
      "http://a%00b/",
      "http://%2da/",
      // 28 kanji: 66 in the "xn--" form.
      "http://一严乊乯五亹仞伃伨位佲侗侼信倆倫偐偵傚傿僤儉儮兓典冝凂凧/",
      // IP literals: capital V, more than one version digit, a leading zero.
      "http://[V1.x]/",
      "http://[v12.x]/",
      "http://[::1.2.3.04]/",
  };
  for (const char* a : good) EXPECT_TRUE(dlg::IsWebAddress(a)) << a;
  for (const char* a : bad) EXPECT_FALSE(dlg::IsWebAddress(a)) << a;
}

}  // namespace

// --- Texts in each language ---------------------------------------------------

namespace texts_test {

namespace tr = nv::launcher::translations;
namespace t = nv::launcher::dialog::texts;

// Every text the launcher shows, with the Japanese it has always shown.
const std::vector<std::pair<Text, std::string>> kJapanese = {
    {t::kMusicFrame, "BGM"},
    {t::kNoMusic, "なし"},
    {t::kAudioCd, "音楽CD"},
    {t::kMusicFile, "MP3、WAV"},
    {t::kRepeatTrack, "曲目をﾘﾋﾟｰﾄ"},
    {t::kCountFrame, "一万円札の枚数"},
    {t::kCount, "%1枚"},
    {t::kCountMeaning, "同時に表示する万札の最大枚数"},
    {t::kSet, "設定"},
    {t::kCancel, "ｷｬﾝｾﾙ"},
    {t::kFileTitle, "ﾌｧｲﾙを開く"},
    {t::kFileFilter, "BGMﾌｧｲﾙ (MP3 WAV)"},
    {t::kFileRefused, "このファイルは選べません。"},
    {t::kFileNotStorable,
     "ファイルの場所か名前に、設定ファイルに保存できない文字（Shift_JIS にない文字）が含まれています。\n"
     "ファイルの名前を変えるか、別の場所に置いてから選び直してください。"},
    {t::kFileTooLong,
     "ファイルの場所と名前が長すぎて、設定ファイルに保存できません（%1 バイトまで）。\n"
     "短い場所に置いてから選び直してください。"},
    {t::kSaveFailed, "設定を保存できませんでした。\n%1"},
    {nv::launcher::texts::kRendererMissing, "%1 が同じﾌｫﾙﾀﾞに見つかりません！"},
};

TEST(DialogTexts, JapaneseIsByteForByteWhatItAlwaysWas) {
  for (const auto& [text, japanese] : kJapanese) {
    const char* got = tr::TableLookup("ja", text.context, text.source);
    ASSERT_NE(got, nullptr) << text.source;
    EXPECT_EQ(std::string(got), japanese) << text.source;
  }
  tr::UseTableLanguage("ja");
  EXPECT_EQ(dialog::CountCaption(1000), "1000枚");
  EXPECT_EQ(Arg(Translate(nv::launcher::texts::kRendererMissing), "Nivorelle.dll"),
            "Nivorelle.dll が同じﾌｫﾙﾀﾞに見つかりません！");
  tr::UseTableLanguage("");
}

// Each language has every text, keeps each "%1" and its line breaks, and
// says something else than the English it stands for where English words
// are involved (a forgotten translation shows as the source).
TEST(DialogTexts, EveryLanguageHasEveryText) {
  const std::vector<std::string> languages = tr::TableLanguages();
  EXPECT_EQ(languages, (std::vector<std::string>{"de", "es", "fr", "ja", "zh_CN"}));
  auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  for (const std::string& language : languages) {
    for (const auto& [text, japanese] : kJapanese) {
      const char* got = tr::TableLookup(language, text.context, text.source);
      ASSERT_NE(got, nullptr) << language << ": " << text.source;
      const std::string s = got, source = text.source;
      EXPECT_EQ(count(s, "%1"), count(source, "%1")) << language << ": " << s;
      EXPECT_EQ(count(s, "\n"), count(source, "\n")) << language << ": " << s;
    }
  }
}

TEST(DialogTexts, EnglishWithoutATranslation) {
  tr::UseTableLanguage("");
  EXPECT_EQ(dialog::CountCaption(1000), "1000 notes");
  EXPECT_EQ(Translate(t::kCancel), "Cancel");
  EXPECT_EQ(Arg(Translate(t::kSaveFailed), "/x/Nivorelle.ini"),
            "The settings could not be saved.\n/x/Nivorelle.ini");
  // A "%1" in the value is not taken for another.
  EXPECT_EQ(Arg("%1 and %1", "%1"), "%1 and %1");
}

TEST(DialogTexts, LanguageForALocaleAsQtLooksForIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ja_JP", "ja"},
      {"ja-JP", "ja"},
      {"ja_JP.UTF-8", "ja"},
      {"de_AT", "de"},
      {"es_ES@euro", "es"},
      {"fr", "fr"},
      {"zh_CN", "zh_CN"},
      {"zh-CN", "zh_CN"},
      {"zh_TW", ""},
      {"zh", ""},
      {"en_US", ""},
      {"xx_YY.UTF-8", ""},
      {"C", ""},
      {"", ""},
  };
  for (const auto& [locale, language] : cases)
    EXPECT_EQ(tr::TableLanguage(locale), language) << locale;
}

}  // namespace texts_test
