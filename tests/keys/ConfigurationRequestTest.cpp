// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration dialog's logic without a window: showing the settings, Select through the
// key selection dialog, Clear, and writing back on close.
#include "keys/ConfigurationRequest.h"

#include <gtest/gtest.h>

#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "forge/KeyForge.h"
#include "sign/ScriptedKeyDialogs.h"

namespace tamrel::keys {
namespace {

using test::ScriptedInteraction;
using test::ScriptedKeyDialogs;

struct ConfigurationTest : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  ScriptedKeyDialogs dialogs;
  Configuration config{settings, ui, dialogs};

  std::string Ring(const std::string& name, const std::vector<std::uint32_t>& ids) {
    std::vector<TPubKeyRecord> records;
    for (const std::uint32_t id : ids) records.push_back(forge::SyntheticRecord("Key " + std::to_string(id), 0, id));
    forge::WriteKeyRingFile(dir / name, records);
    return (dir / name).string();
  }
};

TEST_F(ConfigurationTest, ShowsTheSettingsAndWritesBackWhatItShowsOnClose) {
  settings.DirStart = true;
  settings.SaveOptions = false;
  settings.DefaultKeyRing = "/keys/mine.tpk";
  settings.DefaultKeyID = "+0000ABCD";
  config.FormShow();
  EXPECT_TRUE(config.StartDir);
  EXPECT_FALSE(config.SaveExit);
  EXPECT_EQ(config.KRPanel, "/keys/mine.tpk");
  EXPECT_EQ(config.KIDPanel, "+0000ABCD");

  config.StartDir = false;
  config.SaveExit = true;
  EXPECT_TRUE(settings.DirStart);  // nothing reaches the settings before the dialog closes
  config.FormClose();
  EXPECT_FALSE(settings.DirStart);
  EXPECT_TRUE(settings.SaveOptions);
  EXPECT_EQ(settings.DefaultKeyRing, "/keys/mine.tpk");
  EXPECT_EQ(settings.DefaultKeyID, "+0000ABCD");
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(ConfigurationTest, SelectPreselectsTheShownKeyAndTakesThePickedOne) {
  settings.DefaultKeyRing = Ring("friends.tpk", {1, 2, 3});
  settings.DefaultKeyID = "-00000002";
  config.FormShow();
  dialogs.Pick(2);
  config.BitBtn1Click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Select default public key");
  EXPECT_EQ(dialogs.shown[0].keyRing, settings.DefaultKeyRing);
  EXPECT_EQ(dialogs.shown[0].keyId, "-00000002");
  EXPECT_EQ(dialogs.shown[0].preselected, 1);
  EXPECT_EQ(config.KRPanel, settings.DefaultKeyRing);
  EXPECT_EQ(config.KIDPanel, "-00000003");
  config.FormClose();
  EXPECT_EQ(settings.DefaultKeyID, "-00000003");
}

TEST_F(ConfigurationTest, SelectWithoutKeyRingTakesTheRingAndKeyChosenThere) {
  const std::string other = Ring("other.tpk", {7, 8});
  config.FormShow();
  dialogs.steps.push_back([&](PubKeySelect& select) {
    ui.ExpectFileDialog("Select a key ring file to open", other, dir.path().string());
    select.BitBtn1Click();
    select.ItemIndex = 1;
  });
  config.BitBtn1Click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].keyRing, "");
  EXPECT_EQ(config.KRPanel, other);
  EXPECT_EQ(config.KIDPanel, "-00000008");
}

// No key comes back from the selection dialog: the default key is forgotten.
TEST_F(ConfigurationTest, SelectWithoutAPickedKeyEmptiesBothPanels) {
  struct Case {
    const char* name;
    bool ringExists;
  };
  for (const Case c : {Case{"empty.tpk", true}, Case{"gone.tpk", false}}) {
    SCOPED_TRACE(c.name);
    const std::string path = c.ringExists ? Ring(c.name, {}) : (dir / c.name).string();
    if (!c.ringExists) ui.ExpectError("Error opening " + path);
    config.KRPanel = path;
    config.KIDPanel = "-00000001";
    dialogs.Pick();
    config.BitBtn1Click();
    EXPECT_EQ(config.KRPanel, "");
    EXPECT_EQ(config.KIDPanel, "");
  }
}

TEST_F(ConfigurationTest, ClearThenCloseLeavesNoDefaultKey) {
  settings.DefaultKeyRing = "/keys/mine.tpk";
  settings.DefaultKeyID = "+0000ABCD";
  config.FormShow();
  config.BitBtn4Click();
  EXPECT_EQ(config.KRPanel, "");
  EXPECT_EQ(config.KIDPanel, "");
  config.FormClose();
  EXPECT_EQ(settings.DefaultKeyRing, "");
  EXPECT_EQ(settings.DefaultKeyID, "");
}

}  // namespace
}  // namespace tamrel::keys
