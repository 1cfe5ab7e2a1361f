// SPDX-License-Identifier: GPL-3.0-or-later
#include "keys/KeySelectionRequest.h"

#include <gtest/gtest.h>

#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "forge/KeyForge.h"

namespace tamrel::keys {
namespace {

using test::ScriptedInteraction;
using test::TempDir;

// Each test gets a fresh temporary directory, settings and scripted interaction. The dialog holds
// settings and ui, so those members are declared above it and are built before it.
struct SelectFixture : ::testing::Test {
  TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  KeySelectionRequest dialog{settings, ui};

  // Writes synthetic records of size class 0, each named "Key <id>", so each ID string is "-" plus
  // eight hex digits (id 2 gives "-00000002"). Returns the file's path as a string.
  std::string Ring(const std::string& name, std::vector<std::uint32_t> ids) {
    std::vector<TPubKeyRecord> records;
    for (std::uint32_t id : ids) records.push_back(forge::SyntheticRecord("Key " + std::to_string(id), 0, id));
    forge::WriteKeyRingFile(dir / name, records);
    return (dir / name).string();
  }
};

TEST_F(SelectFixture, PreselectsTheGivenKeyOrTheFirst) {
  dialog.SelectKeyRing = Ring("r.tpk", {1, 2, 3});
  // "-00000002" belongs to the second of the three records, so Prepare preselects position 1 and
  // moves focus to OK.
  dialog.SelectKeyID = "-00000002";
  dialog.Prepare();
  EXPECT_EQ(dialog.keyRingLabel, "3 keys in r.tpk");
  EXPECT_EQ(dialog.itemIndex, 1);
  EXPECT_TRUE(dialog.focusOnOk);
  dialog.Accept();
  EXPECT_EQ(dialog.SelectKeyID, "-00000002");
  EXPECT_EQ(dialog.PickedPosition(), 1);

  // No record carries ID 0xA, so Prepare falls back to the first entry, position 0.
  dialog.SelectKeyID = "-0000000A";
  dialog.Prepare();
  EXPECT_EQ(dialog.itemIndex, 0);
}

TEST_F(SelectFixture, EmptyKeyRingGivesNoKey) {
  dialog.SelectKeyRing = Ring("e.tpk", {});
  dialog.Prepare();
  EXPECT_EQ(dialog.keyRingLabel, "0 keys in e.tpk");
  EXPECT_TRUE(dialog.lines.empty());
  dialog.Accept();
  EXPECT_EQ(dialog.SelectKeyID, "");
  EXPECT_EQ(dialog.PickedPosition(), -1);
}

// With no key ring set, Prepare opens no file, writes nothing to ui and keeps focus off OK, so the
// user is led to choose a ring first.
TEST_F(SelectFixture, NoKeyRingGivenShowsNothingAndFocusesKeyRing) {
  dialog.Prepare();
  EXPECT_EQ(dialog.keyRingLabel, "No key ring selected");
  EXPECT_FALSE(dialog.focusOnOk);
  EXPECT_TRUE(ui.log.empty());
}

// A missing file gives the "Error opening" message, and then the same label and empty result as no
// key ring at all.
TEST_F(SelectFixture, MissingKeyRingIsReportedAndListsNothing) {
  dialog.SelectKeyRing = (dir / "gone.tpk").string();
  ui.ExpectError("Error opening " + dialog.SelectKeyRing);
  dialog.Prepare();
  EXPECT_EQ(dialog.keyRingLabel, "No key ring selected");
  dialog.Accept();
  EXPECT_EQ(dialog.SelectKeyID, "");
}

TEST_F(SelectFixture, SwitchingKeyRingsReturnsTheNewRingAndKey) {
  dialog.SelectKeyRing = Ring("a.tpk", {1});
  const auto other = Ring("b.tpk", {5, 6});
  dialog.SelectKeyID = "-00000006";
  dialog.Prepare();
  // The scripted file dialog returns b.tpk and the directory "/keys", which ChooseKeyRing stores
  // in settings.KeyDir. The wanted ID "-00000006" is looked up again in the new ring and found at
  // position 1.
  ui.ExpectFileDialog("Select a key ring file to open", other, "/keys");
  dialog.ChooseKeyRing();
  EXPECT_EQ(dialog.itemIndex, 1);
  EXPECT_EQ(settings.KeyDir, "/keys");
  dialog.Accept();
  EXPECT_EQ(dialog.SelectKeyRing, other);
  EXPECT_EQ(dialog.SelectKeyID, "-00000006");
}

}  // namespace
}  // namespace tamrel::keys
