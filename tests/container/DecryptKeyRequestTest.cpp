// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt key dialog's logic without a window: preselection on showing, the Key Ring
// button, the Decrypt buttons' checks in their order, the default button and the password field.
#include "container/DecryptKeyRequest.h"

#include <gtest/gtest.h>

#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "forge/KeyForge.h"

namespace tamrel::container {
namespace {

using test::ScriptedInteraction;

KeyEntry Entry(std::uint8_t keySize, std::uint32_t keyId) {
  KeyEntry entry;
  entry.KeySize = keySize;
  entry.KeyID = keyId;
  return entry;
}

struct DecryptKeyRequestTest : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  DecryptKeyRequest dialog{settings, ui};

  // A key ring of 512-bit synthetic keys "Key <id>".
  std::string Ring(const std::string& name, const std::vector<std::uint32_t>& ids) {
    std::vector<keys::TPubKeyRecord> records;
    for (const std::uint32_t id : ids) records.push_back(forge::SyntheticRecord("Key " + std::to_string(id), 0, id));
    forge::WriteKeyRingFile(dir / name, records);
    return (dir / name).string();
  }
};

// The preset index 0 shows that SetEntries resets both list selections to -1, not just that they
// start there. The trustee label reads as threshold over trustee count (2/3). Each line is a
// prefix taken from KeySize (0 gives '-', 1 gives '+', 2 gives '*') followed by the key ID as
// eight uppercase hex digits.
TEST_F(DecryptKeyRequestTest, SetEntriesFillsListsAndLabelsAndClearsSelections) {
  dialog.recipientList.itemIndex = 0;
  dialog.SetEntries({Entry(0, 0x2F), Entry(2, 0xDEADBEEF)}, {Entry(1, 1), Entry(1, 2), Entry(1, 3)}, 2);
  EXPECT_EQ(dialog.recipientsLabel, "Recipients: 2");
  EXPECT_EQ(dialog.trusteesLabel, "Trustees: 2/3");
  EXPECT_EQ(dialog.recipientList.items, (std::vector<std::string>{"-0000002F", "*DEADBEEF"}));
  EXPECT_EQ(dialog.trusteeList.items, (std::vector<std::string>{"+00000001", "+00000002", "+00000003"}));
  EXPECT_EQ(dialog.recipientList.itemIndex, -1);
  EXPECT_EQ(dialog.trusteeList.itemIndex, -1);
}

TEST_F(DecryptKeyRequestTest, PreparePreselectsTheDefaultKeyAndEntries) {
  settings.DefaultKeyRing = Ring("default.tpk", {1, 2, 3});
  settings.DefaultKeyID = "-00000002";
  dialog.SetEntries({Entry(0, 5), Entry(0, 2), Entry(0, 2)}, {Entry(0, 7), Entry(0, 8)}, 1);
  dialog.password = crypto::SecretString("left over");
  dialog.echoAsterisks = false;
  dialog.passwordMasked = false;
  // Two trustees with threshold 1 make the trustee Decrypt button enabled. An empty ui.log
  // afterwards means loading the default ring raised no message.
  dialog.Prepare();
  EXPECT_EQ(dialog.keyRing, settings.DefaultKeyRing);
  EXPECT_EQ(dialog.keyRingLabel, "3 keys in default.tpk");
  EXPECT_EQ(dialog.publicKeys.itemIndex, 1);
  EXPECT_EQ(dialog.publicKeys.Selected(), "-00000002 Key 2");
  EXPECT_EQ(dialog.recipientList.itemIndex, 1);  // the first entry equal to the default key
  EXPECT_EQ(dialog.trusteeList.itemIndex, 0);    // no trustee is the default key: the first
  EXPECT_TRUE(dialog.trusteeDecryptEnabled);
  EXPECT_TRUE(dialog.password.empty());
  EXPECT_TRUE(dialog.passwordFocused);
  EXPECT_TRUE(dialog.echoAsterisks);
  EXPECT_TRUE(dialog.passwordMasked);
  EXPECT_TRUE(ui.log.empty());
}

// After one showing, Prepare must not reload the default ring or reselect anything. The second
// Prepare runs with the ring file deleted, so any reload would leave a message in ui.log.
TEST_F(DecryptKeyRequestTest, PrepareKeepsTheUsersChoicesFromTheLastShowing) {
  settings.DefaultKeyRing = Ring("default.tpk", {1, 2, 3});
  settings.DefaultKeyID = "-00000001";
  dialog.SetEntries({Entry(0, 1), Entry(0, 3)}, {}, 0);
  dialog.Prepare();
  dialog.publicKeys.itemIndex = 2;
  dialog.recipientList.itemIndex = 1;
  std::filesystem::remove(settings.DefaultKeyRing);  // a reload would now fail with a message
  dialog.Prepare();
  EXPECT_EQ(dialog.publicKeys.itemIndex, 2);
  EXPECT_EQ(dialog.recipientList.itemIndex, 1);
  EXPECT_TRUE(ui.log.empty());
}

// DefaultKeyRing alone is not enough to load a ring; without DefaultKeyID the list stays empty.
// With no key to match, the recipient selection falls back to the first entry, and no trustees
// leave trustee decryption disabled.
TEST_F(DecryptKeyRequestTest, PrepareWithoutDefaultKeyIdLoadsNoKeyRing) {
  settings.DefaultKeyRing = Ring("default.tpk", {1});
  dialog.SetEntries({Entry(0, 9)}, {}, 0);
  dialog.Prepare();
  EXPECT_EQ(dialog.keyRingLabel, "No key ring selected");
  EXPECT_TRUE(dialog.publicKeys.items.empty());
  EXPECT_EQ(dialog.recipientList.itemIndex, 0);
  EXPECT_FALSE(dialog.trusteeDecryptEnabled);
}

// A failed LoadKeyRing returns false and reports the bare file name, never the full path. It also
// leaves the ring path, key lines and label from the last successful load untouched.
TEST_F(DecryptKeyRequestTest, KeyRingFailuresNameTheFileAndKeepTheList) {
  const std::string good = Ring("good.tpk", {4});
  ASSERT_TRUE(dialog.LoadKeyRing(good));
  EXPECT_EQ(dialog.keyRingLabel, "1 key in good.tpk");
  // The content is not a key ring in the format LoadKeyRing accepts, so it is rejected as
  // unrecognized rather than as unopenable.
  test::WriteFileBytes(dir / "bad.tpk", "TMRKR29 and then some");
  ui.ExpectError("Unrecognized format in bad.tpk");
  EXPECT_FALSE(dialog.LoadKeyRing((dir / "bad.tpk").string()));
  ui.ExpectError("Error opening missing.tpk");
  EXPECT_FALSE(dialog.LoadKeyRing((dir / "missing.tpk").string()));
  EXPECT_EQ(dialog.keyRing, good);
  EXPECT_EQ(dialog.publicKeys.items, std::vector<std::string>{"-00000004 Key 4"});
  EXPECT_EQ(dialog.keyRingLabel, "1 key in good.tpk");

  // A default key ring that cannot be read gives the same message on showing.
  DecryptKeyRequest other{settings, ui};
  settings.DefaultKeyRing = (dir / "gone.tpk").string();
  settings.DefaultKeyID = "-00000004";
  ui.ExpectError("Error opening gone.tpk");
  other.Prepare();
  EXPECT_EQ(other.keyRingLabel, "No key ring selected");
}

// ChooseKeyRing opens a file dialog starting in settings.KeyDir. The scripted answer supplies the
// chosen file and the directory the dialog ended in, and that directory is written back to KeyDir.
TEST_F(DecryptKeyRequestTest, KeyRingButtonLoadsTheChosenFileWithItsFirstKeySelected) {
  settings.KeyDir = "/keys";
  settings.DefaultKeyID = "-00000006";
  const std::string chosen = Ring("two.tpk", {5, 6});
  ui.ExpectFileDialog("Select a key ring file to open", chosen, dir.path().string());
  dialog.ChooseKeyRing();
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  const app::FileDialogRequest& request = ui.fileDialogs[0];
  EXPECT_EQ(request.mode, app::FileDialogRequest::Mode::Open);
  EXPECT_EQ(request.defaultExtension, "tpk");
  EXPECT_EQ(request.presetName, "");
  EXPECT_EQ(request.filter, "Key ring files (*.tpk)|*.tpk|");
  EXPECT_EQ(request.initialDirectory, "/keys");
  EXPECT_EQ(dialog.keyRing, chosen);
  EXPECT_EQ(dialog.keyRingLabel, "2 keys in two.tpk");
  EXPECT_EQ(dialog.publicKeys.itemIndex, 0);  // the default key is preselected only on showing
  EXPECT_EQ(settings.KeyDir, dir.path().string());

  // A cancelled dialog (nullopt) keeps the loaded ring and its two keys, yet KeyDir still follows
  // the directory the dialog was left in.
  ui.ExpectFileDialog("Select a key ring file to open", std::nullopt, "/elsewhere");
  dialog.ChooseKeyRing();
  EXPECT_EQ(dialog.keyRing, chosen);
  EXPECT_EQ(dialog.publicKeys.items.size(), 2u);
  EXPECT_EQ(settings.KeyDir, "/elsewhere");
}

// Every case runs once for each Decrypt button, so the recipient and trustee paths must apply the
// same checks in the same order.
class DecryptKeyRequestChecksTest : public DecryptKeyRequestTest, public ::testing::WithParamInterface<DecryptMode> {
 protected:
  // DefaultKeyID is empty here, so Prepare loads nothing and selects entry 0 in each list. The
  // ring is loaded only afterwards. Two trustees with threshold 1 keep trustee decryption enabled.
  void SetUp() override {
    // Key lines: -00000001, -00000002; entries: -00000002, -00000009 in both lists.
    const std::string ring = Ring("r.tpk", {1, 2});
    dialog.SetEntries({Entry(0, 2), Entry(0, 9)}, {Entry(0, 2), Entry(0, 9)}, 1);
    dialog.Prepare();
    ASSERT_TRUE(dialog.LoadKeyRing(ring));
  }
};

TEST_P(DecryptKeyRequestChecksTest, ChecksInOrderAndTheChoiceAfterOk) {
  const DecryptMode mode = GetParam();
  const bool recipient = mode == DecryptMode::Recipient;
  const std::string mismatch = std::string("Public key mismatch.  Your key must match\rone of the key IDs in the ") +
                               (recipient ? "recipient" : "trustee") + " box.";
  struct CheckCase {
    const char* name;
    int keyLine;  // -1: no key selected
    int entry;    // in the recipient or trustee list
    const char* password;
    std::string message;  // empty: the checks pass
  };
  const CheckCase cases[] = {
      {"no key beats every other fault", -1, 1, "", "No public key selected."},
      {"mismatch beats an empty password", 1, 1, "", mismatch},
      {"a key of the ring but not of the entry", 0, 0, "pw", mismatch},
      {"empty password", 1, 0, "", "No password entered."},
      {"all right", 1, 0, "pw", ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.publicKeys.itemIndex = c.keyLine;
    (recipient ? dialog.recipientList : dialog.trusteeList).itemIndex = c.entry;
    dialog.password = crypto::SecretString(c.password);
    // The error must be scripted before the call that raises it; a passing case scripts none, so
    // any message would fail the test.
    if (!c.message.empty()) ui.ExpectError(c.message);
    const bool ok = recipient ? dialog.DecryptAsRecipient() : dialog.DecryptAsTrustee();
    EXPECT_EQ(ok, c.message.empty());
  }
  EXPECT_EQ(dialog.decryptMode, mode);
  EXPECT_EQ(dialog.SelectedEntry(), 0);
  EXPECT_EQ(keys::KeyIdString(dialog.selectedKey), "-00000002");
  EXPECT_EQ(dialog.selectedKey.bytes, forge::SyntheticRecord("Key 2", 0, 2).bytes);
}

INSTANTIATE_TEST_SUITE_P(BothGroups, DecryptKeyRequestChecksTest,
                         ::testing::Values(DecryptMode::Recipient, DecryptMode::Trustee));

// The Decrypt check rereads the ring file instead of trusting the listed lines. A ring deleted
// after loading therefore gives an opening error and a false result, leaving the dialog usable.
TEST_F(DecryptKeyRequestTest, KeyRingGoneSinceListingKeepsTheDialogOpen) {
  const std::string ring = Ring("r.tpk", {2});
  dialog.SetEntries({Entry(0, 2)}, {}, 0);
  dialog.Prepare();
  ASSERT_TRUE(dialog.LoadKeyRing(ring));
  std::filesystem::remove(ring);
  dialog.password = crypto::SecretString("pw");
  ui.ExpectError("Error opening r.tpk");
  EXPECT_FALSE(dialog.DecryptAsRecipient());
}

// With no trustees the button is disabled, and DecryptAsTrustee just returns false with no
// message. With two trustees, both threshold 0 and threshold 3 are refused as unreachable.
TEST_F(DecryptKeyRequestTest, TrusteeDecryptionNeedsTrusteesAndAReachableThreshold) {
  const std::string ring = Ring("r.tpk", {2});
  dialog.SetEntries({Entry(0, 2)}, {}, 0);
  dialog.Prepare();
  ASSERT_TRUE(dialog.LoadKeyRing(ring));
  dialog.password = crypto::SecretString("pw");
  EXPECT_FALSE(dialog.trusteeDecryptEnabled);
  EXPECT_FALSE(dialog.DecryptAsTrustee());  // disabled: no message either

  for (const std::uint8_t threshold : {std::uint8_t{0}, std::uint8_t{3}}) {
    dialog.SetEntries({}, {Entry(0, 2), Entry(0, 3)}, threshold);
    dialog.Prepare();
    dialog.password = crypto::SecretString("pw");
    ui.ExpectError("Trustee decryption is not possible: the threshold " + std::to_string(threshold) +
                   "/2 can never be reached.");
    EXPECT_FALSE(dialog.DecryptAsTrustee());
  }
}

// Each group sets its own button's default flag on enter and clears it on exit, independently of
// the other group. The table traces this: both flags can be true at once, and both can be false
// after the recipient group exits.
TEST_F(DecryptKeyRequestTest, DefaultButtonFollowsTheFocusedGroup) {
  struct Step {
    // A pointer to a member function, so each step can name the focus event to fire on the dialog.
    void (DecryptKeyRequest::*event)();
    bool decrypt1Default;
    bool decrypt2Default;
  };
  // With trustees: each group makes its own button the default while it has the focus.
  dialog.SetEntries({Entry(0, 1)}, {Entry(0, 2)}, 1);
  dialog.Prepare();
  for (const Step& s : {Step{&DecryptKeyRequest::TrusteeGroupEnter, true, true},
                        Step{&DecryptKeyRequest::TrusteeGroupExit, true, false},
                        Step{&DecryptKeyRequest::RecipientGroupEnter, true, false},
                        Step{&DecryptKeyRequest::RecipientGroupExit, false, false},
                        Step{&DecryptKeyRequest::TrusteeGroupEnter, false, true},
                        Step{&DecryptKeyRequest::RecipientGroupEnter, true, true}}) {
    (dialog.*s.event)();
    EXPECT_EQ(dialog.recipientDecryptDefault, s.decrypt1Default);
    EXPECT_EQ(dialog.trusteeDecryptDefault, s.decrypt2Default);
  }

  // Without trustees Decrypt1 stays the default wherever the focus goes.
  DecryptKeyRequest plain{settings, ui};
  plain.SetEntries({Entry(0, 1)}, {}, 0);
  plain.Prepare();
  plain.RecipientGroupExit();
  plain.TrusteeGroupEnter();
  EXPECT_TRUE(plain.recipientDecryptDefault);
  EXPECT_FALSE(plain.trusteeDecryptDefault);
}

// ApplyEchoAsterisks copies echoAsterisks into passwordMasked, in either direction.
TEST_F(DecryptKeyRequestTest, PasswordFieldMaskingAndTakingThePassword) {
  dialog.Prepare();
  dialog.password = crypto::SecretString("Typed Secret");
  dialog.echoAsterisks = false;
  dialog.ApplyEchoAsterisks();
  EXPECT_FALSE(dialog.passwordMasked);
  dialog.echoAsterisks = true;
  dialog.ApplyEchoAsterisks();
  EXPECT_TRUE(dialog.passwordMasked);

  // TakePassword hands back the typed text and leaves the field holding a fill of 'x' characters.
  // The following Prepare then empties the field.
  EXPECT_EQ(dialog.TakePassword().str(), "Typed Secret");
  EXPECT_EQ(dialog.password.str(), "xxxxxxxxxxxxxxx");
  dialog.Prepare();
  EXPECT_TRUE(dialog.password.empty());
}

}  // namespace
}  // namespace tamrel::container
