// SPDX-License-Identifier: GPL-3.0-or-later
#include "keys/KeyRingFlow.h"

#include <gtest/gtest.h>

#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "forge/KeyForge.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {
namespace {

using app::Button;
using app::MessageKind;
using test::ScriptedInteraction;
using test::TempDir;

// Keys expire at the end of 2099 unless a date is given; the CRC is computed again after the date
// is set, so the stored checksum matches the changed fields.
TPubKeyRecord Key(const std::string& name, std::uint32_t id, CivilDate expires = {2099, 12, 31}) {
  TPubKeyRecord record = forge::SyntheticRecord(name, 1, id);
  record.SetExpiration(static_cast<std::uint16_t>(expires.year), static_cast<std::uint8_t>(expires.month),
                       static_cast<std::uint8_t>(expires.day));
  record.SetCRC(record.ComputeCrc());
  return record;
}

// Members are initialized in the order they are declared, so settings, ui and editor already exist
// when page is constructed from them.
struct PageFixture : ::testing::Test {
  TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  app::TextBuffer editor;
  KeyRingFlow page{settings, ui, editor};

  // Writes the records as a key ring in the test directory and returns its path.
  std::string Ring(const std::string& name, const std::vector<TPubKeyRecord>& records) {
    const auto path = dir / name;
    forge::WriteKeyRingFile(path, records);
    return path.string();
  }
  // Queues the answer to the next open dialog: it returns this path and reports the test directory
  // as the one the user ended in.
  void Open(const std::string& path) {
    ui.ExpectFileDialog("Select a key ring file to open", path, dir.path().string());
  }
};

// Before any key ring is opened, every button that needs one is off.
TEST_F(PageFixture, StartsWithNoKeyRing) {
  page.UpdateKeyPage();
  EXPECT_EQ(page.keyRingLabel, "No key ring selected");
  EXPECT_FALSE(page.closeEnabled || page.importEnabled || page.exportEnabled || page.deleteEnabled ||
               page.verifyEnabled);
}

// The file dialog starts in settings.KeyDir; after it, KeyDir holds the directory the dialog
// reported.
TEST_F(PageFixture, OpenShowsCountAndSelectionDrivesTheButtons) {
  const auto path = Ring("friends.tpk", {Key("Ann Lee <alee>", 1), Key("Bob", 2)});
  settings.KeyDir = "/nowhere";
  Open(path);
  page.OpenKeyRing();
  EXPECT_EQ(page.keyRingLabel, "2 keys in friends.tpk");
  EXPECT_EQ(page.lines, (std::vector<std::string>{"+00000001 Ann Lee <alee>", "+00000002 Bob"}));
  // The record behind each line, for the window's key table.
  ASSERT_EQ(page.records.size(), 2u);
  EXPECT_EQ(keys::DisplayLine(page.records[1]), page.lines[1]);
  EXPECT_TRUE(page.closeEnabled && page.importEnabled);
  EXPECT_FALSE(page.exportEnabled || page.deleteEnabled || page.verifyEnabled);
  EXPECT_EQ(settings.KeyDir, dir.path().string());
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_EQ(ui.fileDialogs[0].initialDirectory, "/nowhere");
  EXPECT_EQ(ui.fileDialogs[0].filter, "Key ring files (*.tpk)|*.tpk|");
  EXPECT_EQ(ui.fileDialogs[0].defaultExtension, "tpk");

  // Export and delete need at least one selected key, verify exactly one.
  page.selected = {true, false};
  page.SelectionChanged();
  EXPECT_TRUE(page.exportEnabled && page.deleteEnabled && page.verifyEnabled);
  page.selected = {true, true};
  page.SelectionChanged();
  EXPECT_TRUE(page.exportEnabled && page.deleteEnabled);
  EXPECT_FALSE(page.verifyEnabled);

  // Closing also drops the records behind the lines.
  page.CloseKeyRing();
  EXPECT_TRUE(page.records.empty());
}

// One key takes the singular in the label; zero takes the plural.
TEST_F(PageFixture, LabelsForOneAndNoKeys) {
  Open(Ring("one.tpk", {Key("Bob", 2)}));
  page.OpenKeyRing();
  EXPECT_EQ(page.keyRingLabel, "1 key in one.tpk");
  Open(Ring("none.tpk", {}));
  page.OpenKeyRing();
  EXPECT_EQ(page.keyRingLabel, "0 keys in none.tpk");
}

// Only keys dated 2000 count; the third key expires in 2099. The warning also uses the singular
// for one.
TEST_F(PageFixture, ExpiredKeysAreCountedAfterOpening) {
  const CivilDate past{2000, 1, 1};
  Open(Ring("two.tpk", {Key("A", 1, past), Key("B", 2, past), Key("C", 3)}));
  ui.ExpectWarning("two.tpk contains 2 expired keys.");
  page.OpenKeyRing();
  Open(Ring("one.tpk", {Key("A", 1, past)}));
  ui.ExpectWarning("one.tpk contains 1 expired key.");
  page.OpenKeyRing();
}

// A failed open closes the ring that was shown before, rather than keeping it.
TEST_F(PageFixture, UnreadableKeyRingsLeaveNoKeyRingOpen) {
  Open(Ring("good.tpk", {Key("A", 1)}));
  page.OpenKeyRing();
  const auto missing = (dir / "missing.tpk").string();
  Open(missing);
  ui.ExpectError("Error opening " + missing);
  page.OpenKeyRing();
  EXPECT_EQ(page.keyRingLabel, "No key ring selected");
  EXPECT_TRUE(page.lines.empty());

  // Seven bytes with a wrong last byte are a bad format, not a missing file.
  test::WriteFileBytes(dir / "bad.tpk", "TMRKR31");
  Open((dir / "bad.tpk").string());
  ui.ExpectError("Unrecognized format in " + (dir / "bad.tpk").string());
  page.OpenKeyRing();
  EXPECT_EQ(page.keyRingLabel, "No key ring selected");
}

// With the dialog cancelled, the reported directory is still stored, and nothing opens.
TEST_F(PageFixture, CancelledOpenStillRemembersTheDirectory) {
  ui.ExpectFileDialog("Select a key ring file to open", std::nullopt, "/elsewhere");
  page.OpenKeyRing();
  EXPECT_EQ(settings.KeyDir, "/elsewhere");
  EXPECT_EQ(page.keyRingLabel, "No key ring selected");
}

// With no default key set, only this information is shown; "\r" ends a line in message texts.
TEST_F(PageFixture, DefaultNeedsADefaultKey) {
  ui.ExpectInformation("You must specify a default key with the\rConfigure button on the Main page.");
  page.OpenDefaultKeyRing();
}

// Two records carry key ID 7; the later one is selected even though it is expired, and selecting
// it enables verify.
TEST_F(PageFixture, DefaultSelectsTheLaterOfTwoEqualKeysThenWarnsAboutExpiry) {
  settings.DefaultKeyRing = Ring("d.tpk", {Key("A", 7), Key("B", 7, {2001, 1, 1}), Key("C", 8)});
  settings.DefaultKeyID = "+00000007";
  ui.ExpectWarning("d.tpk contains 1 expired key.");
  page.OpenDefaultKeyRing();
  EXPECT_EQ(page.selected, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(page.verifyEnabled);
  EXPECT_EQ(page.keyRingLabel, "3 keys in d.tpk");
}

// A default ID that is absent opens the ring with a warning; an unreadable ring gives the open
// error first, then the same warning.
TEST_F(PageFixture, DefaultKeyMissingOrKeyRingUnreadable) {
  settings.DefaultKeyRing = Ring("d.tpk", {Key("A", 1)});
  settings.DefaultKeyID = "+00000009";
  ui.ExpectWarning("Default key +00000009 not found.");
  page.OpenDefaultKeyRing();
  EXPECT_EQ(page.keyRingLabel, "1 key in d.tpk");

  settings.DefaultKeyRing = (dir / "gone.tpk").string();
  ui.ExpectError("Error opening " + settings.DefaultKeyRing);
  ui.ExpectWarning("Default key +00000009 not found.");
  page.OpenDefaultKeyRing();
  EXPECT_EQ(page.keyRingLabel, "No key ring selected");
}

// Creating asks before overwriting, and an existing file is emptied to the magic; a failed
// creation keeps the shown ring and does not store the dialog's directory.
TEST_F(PageFixture, NewEmptiesAnExistingFileAndFailureKeepsTheShownKeyRing) {
  const auto path = Ring("x.tpk", {Key("A", 1), Key("B", 2)});
  ui.ExpectFileDialog("Create new key ring file", path, dir.path().string());
  page.NewKeyRing();
  EXPECT_EQ(page.keyRingLabel, "0 keys in x.tpk");
  EXPECT_EQ(test::ReadFileBytes(path), "TMRKR30");
  EXPECT_TRUE(ui.fileDialogs.back().promptOverwrite);

  const auto impossible = (dir / "no" / "such" / "y.tpk").string();
  settings.KeyDir = "/before";
  ui.ExpectFileDialog("Create new key ring file", impossible, "/after");
  ui.ExpectError("Error creating y.tpk");
  page.NewKeyRing();
  EXPECT_EQ(page.keyRingPath, path);
  EXPECT_EQ(page.keyRingLabel, "0 keys in x.tpk");
  EXPECT_EQ(settings.KeyDir, "/before");
}

// Cancel deletes nothing; after Ok the remaining lines are shown, the selection is cleared and
// delete is off.
TEST_F(PageFixture, DeleteAsksThenRemovesTheSelectedRecords) {
  const auto path = Ring("d.tpk", {Key("A", 1), Key("B", 2), Key("C", 3), Key("D", 4), Key("E", 5)});
  Open(path);
  page.OpenKeyRing();
  page.selected = {false, true, false, true, false};
  page.SelectionChanged();
  ui.ExpectMessage(MessageKind::Confirmation, "2 keys selected.  Delete from key ring?\r+00000002, +00000004",
                   Button::Cancel);
  page.DeleteSelectedKeys();
  EXPECT_EQ(page.recordCount, 5u);

  ui.ExpectMessage(MessageKind::Confirmation, "2 keys selected.  Delete from key ring?\r+00000002, +00000004",
                   Button::Ok);
  page.DeleteSelectedKeys();
  EXPECT_EQ(page.lines, (std::vector<std::string>{"+00000001 A", "+00000003 C", "+00000005 E"}));
  EXPECT_EQ(page.keyRingLabel, "3 keys in d.tpk");
  EXPECT_FALSE(page.deleteEnabled);

  page.selected = {true, true, true};
  ui.ExpectMessage(MessageKind::Confirmation,
                   "3 keys selected.  Delete from key ring?\r+00000001, +00000003, +00000005", Button::Ok);
  page.DeleteSelectedKeys();
  EXPECT_EQ(page.keyRingLabel, "0 keys in d.tpk");
  // Deleting every key leaves only the seven-byte magic.
  EXPECT_EQ(std::filesystem::file_size(path), 7u);
}

// The confirmation names the first ten key IDs in hex (the tenth is +0000000A) and counts the
// remaining two.
TEST_F(PageFixture, DeleteNamesTenKeysAndCountsTheRest) {
  std::vector<TPubKeyRecord> records;
  for (std::uint32_t id = 1; id <= 12; ++id) records.push_back(Key("K", id));
  Open(Ring("many.tpk", records));
  page.OpenKeyRing();
  page.selected.assign(12, true);
  page.SelectionChanged();
  ui.ExpectMessage(MessageKind::Confirmation,
                   "12 keys selected.  Delete from key ring?\r+00000001, +00000002, +00000003, +00000004, "
                   "+00000005, +00000006, +00000007, +00000008, +00000009, +0000000A and 2 more",
                   Button::Cancel);
  page.DeleteSelectedKeys();
  EXPECT_EQ(page.recordCount, 12u);
}

// Closing clears the label, the lines and the count and turns the close button off.
TEST_F(PageFixture, CloseForgetsTheKeyRing) {
  Open(Ring("c.tpk", {Key("A", 1)}));
  page.OpenKeyRing();
  page.CloseKeyRing();
  EXPECT_EQ(page.keyRingLabel, "No key ring selected");
  EXPECT_TRUE(page.lines.empty());
  EXPECT_EQ(page.recordCount, 0u);
  EXPECT_FALSE(page.closeEnabled);
}

}  // namespace
}  // namespace tamrel::keys
