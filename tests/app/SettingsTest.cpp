// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "TempDir.h"
#include "app/IniFile.h"

namespace tamrel::app {
namespace {

using test::CurrentDirGuard;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Puts the body under the section header that the settings are read from.
std::string Ini(const std::string& body) { return "[Tamrel Options]\n" + body; }

// With no file, every flag and group number is off or zero, and both LastDir and KeyDir fall back
// to the current directory, which the test first sets to dir.
TEST(Settings, MissingFileGivesDefaultsAndKeyDirIsTheStartingDirectory) {
  TempDir dir;
  CurrentDirGuard guard;
  std::filesystem::current_path(dir.path());
  const SettingsState s = LoadOptions(dir / "none.ini");
  EXPECT_FALSE(s.DirStart);
  EXPECT_FALSE(s.SaveOptions);
  EXPECT_EQ(s.DecryptSource, 0);
  EXPECT_EQ(s.DecryptTarget, 0);
  EXPECT_EQ(s.Signature, 0);
  EXPECT_EQ(s.DefaultKeyRing, "");
  EXPECT_EQ(s.DefaultKeyID, "");
  EXPECT_EQ(s.LastDir, dir.path().string());
  EXPECT_EQ(s.KeyDir, dir.path().string());
}

// Only the word true, in any case, sets a flag: yes, 1 and truex do not. DecryptTarget=7 is read
// as 2 and Signature=-5 as -1. A value that is not wholly a number, whether empty or with a tail
// like 2x, gives 0.
TEST(Settings, FlagsAndGroupNumbersAreReadAsTheClassicProgramDid) {
  struct Case {
    std::string body;
    bool dirStart, saveOptions;
    int source, target, signature;
  };
  const Case cases[] = {
      {"DirStart=TRUE\nSaveOptions=True\n", true, true, 0, 0, 0},
      {"DirStart=yes\nSaveOptions=1\n", false, false, 0, 0, 0},
      {"DirStart=truex\n", false, false, 0, 0, 0},  // read 5 characters: "truex"
      {"DecryptSource=1\nDecryptTarget=7\nSignature=-5\n", false, false, 1, 2, -1},
      {"DecryptSource=abc\nDecryptTarget=\nSignature=2x\n", false, false, 0, 0, 0},
      {"decryptsource = 2 \n", false, false, 2, 0, 0},  // keys match without regard to case
  };
  // Each case gets a fresh directory, so no file from an earlier case is read.
  for (const Case& c : cases) {
    TempDir dir;
    CurrentDirGuard guard;
    WriteFileBytes(dir / "tamrel.ini", Ini(c.body));
    const SettingsState s = LoadOptions(dir / "tamrel.ini");
    EXPECT_EQ(s.DirStart, c.dirStart) << c.body;
    EXPECT_EQ(s.SaveOptions, c.saveOptions) << c.body;
    EXPECT_EQ(s.DecryptSource, c.source) << c.body;
    EXPECT_EQ(s.DecryptTarget, c.target) << c.body;
    EXPECT_EQ(s.Signature, c.signature) << c.body;
  }
}

// With DirStart on, an existing LastDir is kept as given and the process's own directory stays
// where it was. A LastDir that no longer exists, or DirStart off, gives the current directory
// instead.
TEST(Settings, DirStartStartsInLastDirOnlyWhenItExistsWithoutMovingTheProcess) {
  TempDir dir;
  CurrentDirGuard guard;
  std::filesystem::create_directory(dir / "work");
  const std::string start = dir.path().string();

  WriteFileBytes(dir / "a.ini", Ini("DirStart=true\nLastDir=" + (dir / "work").string() + "\n"));
  // Reset before each load, because that fallback is taken from the current directory.
  std::filesystem::current_path(start);
  EXPECT_EQ(LoadOptions(dir / "a.ini").LastDir, (dir / "work").string());
  EXPECT_EQ(std::filesystem::current_path(), dir.path());

  WriteFileBytes(dir / "b.ini", Ini("DirStart=true\nLastDir=" + (dir / "gone").string() + "\n"));
  std::filesystem::current_path(start);
  EXPECT_EQ(LoadOptions(dir / "b.ini").LastDir, start);

  WriteFileBytes(dir / "c.ini", Ini("DirStart=false\nLastDir=" + (dir / "work").string() + "\n"));
  std::filesystem::current_path(start);
  EXPECT_EQ(LoadOptions(dir / "c.ini").LastDir, start);
}

// With SaveOptions off, the stored DecryptSource=2 stays in place though the state holds 0.
// LastDir is written empty, and DecryptTarget and Signature are not written at all.
TEST(Settings, SaveWithoutSaveOptionsKeepsStoredGroupsAndEmptiesLastDir) {
  TempDir dir;
  WriteFileBytes(dir / "tamrel.ini", Ini("DecryptSource=2\nSaveOptions=true\n"));
  SettingsState s;
  s.SaveOptions = false;
  s.DirStart = false;
  s.LastDir = "/somewhere";
  s.KeyDir = "/keys";
  s.DefaultKeyRing = "/keys/my.tpk";
  s.DefaultKeyID = "+0000002F";
  s.DecryptSource = 0;
  ASSERT_TRUE(SaveOptions(dir / "tamrel.ini", s));
  // Keys already in the file keep their places, with SaveOptions rewritten where it stood; the
  // other keys follow in this order.
  EXPECT_EQ(ReadFileBytes(dir / "tamrel.ini"),
            "[Tamrel Options]\n"
            "DecryptSource=2\n"
            "SaveOptions=false\n"
            "DirStart=false\n"
            "LastDir=\n"
            "KeyDir=/keys\n"
            "DefaultKeyRing=/keys/my.tpk\n"
            "DefaultKeyID=+0000002F\n");
}

// The config/tamrel directories do not exist yet and are made by the save. With DirStart on and
// LastDir an existing directory, every field comes back as it went in.
TEST(Settings, SaveAndLoadRoundTripIntoANewDirectory) {
  TempDir dir;
  CurrentDirGuard guard;
  const auto file = dir / "config" / "tamrel" / "tamrel.ini";
  SettingsState s;
  s.DirStart = true;
  s.SaveOptions = true;
  s.LastDir = dir.path().string();
  s.KeyDir = "/keys";
  s.DefaultKeyRing = "/keys/friends.tpk";
  s.DefaultKeyID = "*FFFFFFFF";
  s.DecryptSource = 2;
  s.DecryptTarget = 1;
  s.Signature = -1;
  ASSERT_TRUE(SaveOptions(file, s));
  const SettingsState r = LoadOptions(file);
  EXPECT_TRUE(r.DirStart);
  EXPECT_TRUE(r.SaveOptions);
  EXPECT_EQ(r.LastDir, s.LastDir);
  EXPECT_EQ(r.KeyDir, s.KeyDir);
  EXPECT_EQ(r.DefaultKeyRing, s.DefaultKeyRing);
  EXPECT_EQ(r.DefaultKeyID, s.DefaultKeyID);
  EXPECT_EQ(r.DecryptSource, 2);
  EXPECT_EQ(r.DecryptTarget, 1);
  EXPECT_EQ(r.Signature, -1);
}

// The 301-character KeyDir is written empty rather than cut, while the 254-character
// DefaultKeyRing is written whole. A read width of 1000 returns whatever text is stored.
TEST(Settings, ValuesTooLongToReadBackAreNotWrittenCutShort) {
  TempDir dir;
  SettingsState s;
  s.KeyDir = "/" + std::string(300, 'k');
  s.DefaultKeyRing = "/" + std::string(253, 'r');  // 254 characters: fits
  ASSERT_TRUE(SaveOptions(dir / "t.ini", s));
  const IniFile ini = IniFile::Load(dir / "t.ini");
  EXPECT_EQ(ini.Get(kSettingsSection, "KeyDir", 1000), "");
  EXPECT_EQ(ini.Get(kSettingsSection, "DefaultKeyRing", 1000), s.DefaultKeyRing);
}

// Reading trims blanks and drops enclosing quotes, and a line break would start a line of the
// file's own: such values would come back as other values, or as other keys.
TEST(Settings, ValuesThatWouldNotReadBackAsTheyAreAreNotWritten) {
  // Inner blanks, quotes that do not enclose the whole value, and a lone leading quote all come
  // back unchanged.
  const std::string kept[] = {"/home/ann/My Keys", "/a'b\"c", "'/half quoted", "+0000002F"};
  // Each of these would read back different: a line break, a blank or tab at either end, or quotes
  // around the whole value.
  const std::string dropped[] = {
      "/tmp/x\nDefaultKeyRing=/tmp/evil.tpk", "/tmp/x\r", "/keys ", " /keys", "/keys\t", "\"/quoted\"", "'/quoted'"};
  TempDir dir;
  for (const std::string& value : kept) {
    SCOPED_TRACE(value);
    SettingsState s;
    s.DefaultKeyRing = value;
    ASSERT_TRUE(SaveOptions(dir / "t.ini", s));
    EXPECT_EQ(LoadOptions(dir / "t.ini").DefaultKeyRing, value);
  }
  for (const std::string& value : dropped) {
    SCOPED_TRACE(value);
    SettingsState s;
    // The bad value goes in KeyDir. The DefaultKeyRing check shows that the line hidden in the
    // first value did not become a key of its own.
    s.KeyDir = value;
    s.DefaultKeyRing = "/home/ann/ring.tpk";
    ASSERT_TRUE(SaveOptions(dir / "t.ini", s));
    const IniFile ini = IniFile::Load(dir / "t.ini");
    EXPECT_EQ(ini.Get(kSettingsSection, "KeyDir", 1000), "");
    EXPECT_EQ(ini.Get(kSettingsSection, "DefaultKeyRing", 1000), "/home/ann/ring.tpk");
  }
}

// CR LF lines are read and LF lines written. Section and key names match without regard to case,
// and the quoted value loses its quotes and the blanks around it. Set rewrites an existing key in
// place with no blanks around the equals sign. It adds a new key at the end of its section, before
// the blank line, and a new section after a blank line.
TEST(IniFile, KeepsOtherSectionsAndCommentsAndReadsQuotedValues) {
  IniFile ini = IniFile::Parse(
      "; comment\r\n[Other]\r\nKey=1\r\n[tamrel options]\r\nKeyDir = \"/a b\" \r\n\r\n[Last]\r\nX=2\r\n");
  EXPECT_EQ(ini.Get("Tamrel Options", "KEYDIR", 254), "/a b");
  EXPECT_EQ(ini.Get("Other", "Key", 254), "1");
  // An absent key gives no value at all, unlike a key stored empty.
  EXPECT_EQ(ini.Get("Other", "Missing", 254), std::nullopt);
  ini.Set("Tamrel Options", "DirStart", "true");
  ini.Set("Tamrel Options", "KeyDir", "/b");
  ini.Set("New", "A", "b");
  EXPECT_EQ(ini.Text(),
            "; comment\n[Other]\nKey=1\n[tamrel options]\nKeyDir=/b\nDirStart=true\n\n[Last]\nX=2\n\n[New]\nA=b\n");
}

TEST(IniFile, ReadWidthCutsLongValues) {
  const IniFile ini = IniFile::Parse("[S]\nK=abcdefgh\n");
  EXPECT_EQ(ini.Get("S", "K", 5), "abcde");
}

// The save fails, the directory is left as it was, and it stays the only entry in dir.
TEST(Settings, SaveToAPathThatIsADirectoryIsReported) {
  TempDir dir;
  std::filesystem::create_directory(dir / "tamrel.ini");
  EXPECT_FALSE(SaveOptions(dir / "tamrel.ini", SettingsState{}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "tamrel.ini"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "temporary file left behind";
}

// The directory allows reading and entering but not writing, so the save can create nothing there
// and the old file must keep its old bytes.
TEST(Settings, FailedSaveLeavesTheOldFileWhole) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
  TempDir dir;
  WriteFileBytes(dir / "tamrel.ini", Ini("KeyDir=/old\n"));
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  SettingsState s;
  s.KeyDir = "/new";
  EXPECT_FALSE(SaveOptions(dir / "tamrel.ini", s));
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadFileBytes(dir / "tamrel.ini"), Ini("KeyDir=/old\n"));
}

// With no variable naming a place, the settings come from the account's home, never from
// whatever directory the program was started in.
TEST(Settings, WithoutHomeTheAccountsHomeIsUsedNotTheCurrentDirectory) {
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  // The variables are put back right after the call, before any assertion could end the test with
  // them unset.
  std::vector<Saved> saved;
  for (const char* name : {"TAMREL_SETTINGS", "XDG_CONFIG_HOME", "HOME"}) {
    const char* value = std::getenv(name);
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    ::unsetenv(name);
  }
  const std::filesystem::path path = DefaultSettingsPath();
  for (const Saved& entry : saved)
    if (entry.value) ::setenv(entry.name.c_str(), entry.value->c_str(), 1);
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  // The expected path is the home directory from the password database, then
  // .config/tamrel/tamrel.ini.
  EXPECT_EQ(path, std::filesystem::path(user->pw_dir) / ".config" / "tamrel" / "tamrel.ini");
}

}  // namespace
}  // namespace tamrel::app
