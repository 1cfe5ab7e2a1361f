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

// settings, ui and dialogs are declared before config because config is built from them, and
// members are constructed in declaration order.
struct ConfigurationRequestTest : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  ScriptedKeyDialogs dialogs;
  ConfigurationRequest config{settings, ui, dialogs};

  // Writes the ring file under dir with one synthetic size-class-0 record per id, named "Key
  // <id>", and returns its path. Each such key shows as "-" plus eight hex digits; id 2 becomes
  // "-00000002".
  std::string Ring(const std::string& name, const std::vector<std::uint32_t>& ids) {
    std::vector<TPubKeyRecord> records;
    for (const std::uint32_t id : ids) records.push_back(forge::SyntheticRecord("Key " + std::to_string(id), 0, id));
    forge::WriteKeyRingFile(dir / name, records);
    return (dir / name).string();
  }
};

// Prepare copies the settings into the dialog's fields and Apply copies them back. An empty ui log
// means neither step showed any message.
TEST_F(ConfigurationRequestTest, ShowsTheSettingsAndWritesBackWhatItShowsOnClose) {
  settings.DirStart = true;
  settings.SaveOptions = false;
  settings.DefaultKeyRing = "/keys/mine.tpk";
  settings.DefaultKeyID = "+0000ABCD";
  config.Prepare();
  EXPECT_TRUE(config.startInLastDirectory);
  EXPECT_FALSE(config.saveSettingsOnExit);
  EXPECT_EQ(config.defaultKeyRing, "/keys/mine.tpk");
  EXPECT_EQ(config.defaultKeyID, "+0000ABCD");

  config.startInLastDirectory = false;
  config.saveSettingsOnExit = true;
  EXPECT_TRUE(settings.DirStart);  // nothing reaches the settings before the dialog closes
  config.Apply();
  EXPECT_FALSE(settings.DirStart);
  EXPECT_TRUE(settings.SaveOptions);
  EXPECT_EQ(settings.DefaultKeyRing, "/keys/mine.tpk");
  EXPECT_EQ(settings.DefaultKeyID, "+0000ABCD");
  EXPECT_TRUE(ui.log.empty());
}

// In the ring {1, 2, 3}, key -00000002 is the second record, so the dialog receives 1 as its
// zero-based preselection. Pick(2) returns the third record, -00000003, which becomes the shown
// key and reaches the settings on Apply.
TEST_F(ConfigurationRequestTest, SelectPreselectsTheShownKeyAndTakesThePickedOne) {
  settings.DefaultKeyRing = Ring("friends.tpk", {1, 2, 3});
  settings.DefaultKeyID = "-00000002";
  config.Prepare();
  dialogs.Pick(2);
  config.SelectDefaultKey();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Select default public key");
  EXPECT_EQ(dialogs.shown[0].keyRing, settings.DefaultKeyRing);
  EXPECT_EQ(dialogs.shown[0].keyId, "-00000002");
  EXPECT_EQ(dialogs.shown[0].preselected, 1);
  EXPECT_EQ(config.defaultKeyRing, settings.DefaultKeyRing);
  EXPECT_EQ(config.defaultKeyID, "-00000003");
  config.Apply();
  EXPECT_EQ(settings.DefaultKeyID, "-00000003");
}

// No ring is set, so the selection dialog opens with an empty key ring. Its scripted step picks
// other.tpk through the file dialog and then item 1, the second of {7, 8}, which is -00000008.
TEST_F(ConfigurationRequestTest, SelectWithoutKeyRingTakesTheRingAndKeyChosenThere) {
  const std::string other = Ring("other.tpk", {7, 8});
  config.Prepare();
  dialogs.steps.push_back([&](KeySelectionRequest& select) {
    ui.ExpectFileDialog("Select a key ring file to open", other, dir.path().string());
    select.ChooseKeyRing();
    select.itemIndex = 1;
  });
  config.SelectDefaultKey();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].keyRing, "");
  EXPECT_EQ(config.defaultKeyRing, other);
  EXPECT_EQ(config.defaultKeyID, "-00000008");
}

// No key comes back from the selection dialog: the default key is forgotten.
TEST_F(ConfigurationRequestTest, SelectWithoutAPickedKeyEmptiesBothPanels) {
  // One case uses an existing ring with no keys and one a ring file that does not exist. Only the
  // missing file produces an error message, and both end with no default key.
  struct Case {
    const char* name;
    bool ringExists;
  };
  for (const Case c : {Case{"empty.tpk", true}, Case{"gone.tpk", false}}) {
    SCOPED_TRACE(c.name);
    const std::string path = c.ringExists ? Ring(c.name, {}) : (dir / c.name).string();
    if (!c.ringExists) ui.ExpectError("Error opening " + path);
    config.defaultKeyRing = path;
    config.defaultKeyID = "-00000001";
    // Pick() with no index returns no key. The fields are set directly here, without Prepare.
    dialogs.Pick();
    config.SelectDefaultKey();
    EXPECT_EQ(config.defaultKeyRing, "");
    EXPECT_EQ(config.defaultKeyID, "");
  }
}

// Clearing only changes the dialog's fields; the settings lose the key only on Apply.
TEST_F(ConfigurationRequestTest, ClearThenCloseLeavesNoDefaultKey) {
  settings.DefaultKeyRing = "/keys/mine.tpk";
  settings.DefaultKeyID = "+0000ABCD";
  config.Prepare();
  config.ClearDefaultKey();
  EXPECT_EQ(config.defaultKeyRing, "");
  EXPECT_EQ(config.defaultKeyID, "");
  config.Apply();
  EXPECT_EQ(settings.DefaultKeyRing, "");
  EXPECT_EQ(settings.DefaultKeyID, "");
}

}  // namespace
}  // namespace tamrel::keys
