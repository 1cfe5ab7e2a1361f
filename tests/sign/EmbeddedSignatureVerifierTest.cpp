// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the signer's key of a signed container in the key selection dialog and the verdict
// on the container's r and s.
#include "sign/EmbeddedSignatureVerifier.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ScriptedInteraction.h"
#include "ScriptedKeyDialogs.h"
#include "SignTestKeys.h"
#include "TempDir.h"
#include "forge/Signer.h"

namespace tamrel::sign {
namespace {

using test::OtherKey;
using test::ScriptedInteraction;
using test::ScriptedKeyDialogs;
using test::SignerKey;

struct SelectFixture : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  ScriptedKeyDialogs dialogs;
  EmbeddedSignatureVerifier verifier{settings, ui, dialogs};
  // Starts at 99, outside the classes 0 to 2, so a test can see whether SelectSignerKey wrote a
  // value back.
  std::uint8_t keySize = 99;
  std::uint32_t keyId = 0;

  std::string Ring(const std::string& name, const std::vector<keys::TPubKeyRecord>& records) {
    forge::WriteKeyRingFile(dir / name, records);
    return (dir / name).string();
  }
  // Left empty, the preselection falls back to settings.DefaultKeyID.
  std::string signer;  // the signer's key ID string the container names

  // Shows the dialog through the scripted dialogs. On success it fills keySize, keyId and
  // verifier.SelectedPubKey from the record picked in the ring the dialog ended on.
  bool Select() { return verifier.SelectSignerKey(signer, keySize, keyId); }
};

TEST_F(SelectFixture, OpensOnTheDefaultKeyAndReadsThePickedRecord) {
  // The ring holds OtherKey at position 0, the class 1 signer at 1 and the class 0 signer at 2.
  // DefaultKeyID "+00B0B001" is the key at position 1.
  settings.DefaultKeyRing = Ring("mine.tpk", {OtherKey().record, SignerKey(1).record, SignerKey().record});
  settings.DefaultKeyID = "+00B0B001";
  dialogs.Pick();
  ASSERT_TRUE(Select());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Select signer's public key");
  EXPECT_EQ(dialogs.shown[0].keyRing, settings.DefaultKeyRing);
  EXPECT_EQ(dialogs.shown[0].keyId, "+00B0B001");
  EXPECT_EQ(dialogs.shown[0].preselected, 1);
  EXPECT_EQ(keySize, 1);
  EXPECT_EQ(keyId, 0x00B0B001u);
  EXPECT_TRUE(verifier.SelectedPubKey.bytes == SignerKey(1).record.bytes);

  dialogs.Pick(2);
  ASSERT_TRUE(Select());
  EXPECT_EQ(keyId, 0x0051A7EDu);
  EXPECT_TRUE(verifier.SelectedPubKey.bytes == SignerKey().record.bytes);
  // Neither pick shows a message: reading a complete record reports nothing.
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(SelectFixture, PreselectsTheSignersKeyWhereverTheKeyRingHoldsIt) {
  settings.DefaultKeyRing = Ring("mine.tpk", {OtherKey().record, SignerKey(1).record, SignerKey().record});
  settings.DefaultKeyID = "+00B0B001";
  // The container's signer "-0051A7ED" takes precedence over DefaultKeyID and is found at position
  // 2.
  signer = "-0051A7ED";
  dialogs.Pick();
  ASSERT_TRUE(Select());
  EXPECT_EQ(dialogs.shown.at(0).preselected, 2);
  EXPECT_EQ(keyId, 0x0051A7EDu);

  // A ring without the signer's key opens on the default key, as before.
  signer = "*1536AB0C";
  // The class 2 key is not in this ring, so the dialog opens on the default key at position 1.
  dialogs.Pick();
  ASSERT_TRUE(Select());
  EXPECT_EQ(dialogs.shown.at(1).preselected, 1);

  // So does a ring the user switches to in the dialog.
  const std::string other = Ring("b.tpk", {OtherKey().record, SignerKey().record});
  signer = "-0051A7ED";
  int preselected = -1;
  // The step runs after Prepare inside the dialog. It switches to b.tpk and records the
  // preselection there; the signer's key is at position 1 of that ring.
  dialogs.steps.push_back([&](keys::KeySelectionRequest& d) {
    ui.ExpectFileDialog("Select a key ring file to open", other, "/keys");
    d.ChooseKeyRing();
    preselected = d.itemIndex;
  });
  ASSERT_TRUE(Select());
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(keyId, 0x0051A7EDu);
}

TEST_F(SelectFixture, ReadsFromTheKeyRingTheDialogEndsOn) {
  settings.DefaultKeyRing = Ring("a.tpk", {OtherKey().record});
  const std::string other = Ring("b.tpk", {SignerKey().record});
  dialogs.steps.push_back([&](keys::KeySelectionRequest& d) {
    ui.ExpectFileDialog("Select a key ring file to open", other, "/keys");
    d.ChooseKeyRing();
    // After the switch, entry 0 of b.tpk is picked. The result must come from b.tpk, not from the
    // default ring a.tpk.
    d.itemIndex = 0;
  });
  ASSERT_TRUE(Select());
  EXPECT_EQ(keyId, 0x0051A7EDu);
  EXPECT_TRUE(verifier.SelectedPubKey.bytes == SignerKey().record.bytes);
  EXPECT_EQ(settings.KeyDir, "/keys");
}

TEST_F(SelectFixture, FailsWhenNoKeyWasPicked) {
  // An empty key ring, and no default key ring at all: no message from the selection.
  settings.DefaultKeyRing = Ring("empty.tpk", {});
  dialogs.Pick();
  EXPECT_FALSE(Select());
  // With no default ring at all, the dialog opens empty and OK still returns false.
  settings.DefaultKeyRing.clear();
  dialogs.Pick();
  EXPECT_FALSE(Select());
  EXPECT_TRUE(ui.log.empty());
  EXPECT_EQ(keySize, 99) << "nothing is handed back on failure";
}

TEST_F(SelectFixture, AMissingKeyRingIsReportedByTheDialogOnly) {
  settings.DefaultKeyRing = (dir / "gone.tpk").string();
  // The dialog's own "Error opening" is the only message scripted, so SelectSignerKey must add
  // none of its own.
  ui.ExpectError("Error opening " + settings.DefaultKeyRing);
  dialogs.Pick();
  EXPECT_FALSE(Select());
}

TEST_F(SelectFixture, ARecordThatCanNoLongerBeReadWholeFailsSilently) {
  settings.DefaultKeyRing = Ring("mine.tpk", {SignerKey().record});
  const std::string ring = settings.DefaultKeyRing;
  dialogs.steps.push_back([ring](keys::KeySelectionRequest& d) {
    // The file is shortened after Prepare has listed it, so reading the picked record whole now
    // fails. SelectSignerKey must return false without showing a message.
    std::filesystem::resize_file(ring, 7 + 600);  // cut short after the list was read
    d.itemIndex = 0;
  });
  EXPECT_FALSE(Select());
  EXPECT_TRUE(ui.log.empty());
}

// ---- the verdict --------------------------------------------------------------------------

struct VerdictFixture : SelectFixture {
  container::SignatureBlock block;
  crypto::ShaDigestBytes digest{};

  // The digest bytes i·13+1 are fixed for every run. SelectedPubKey is set directly, so the
  // verdict tests need no dialog.
  void SetUp() override {
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 13 + 1);
    const forge::SignaturePair pair = forge::SignDigest(SignerKey(), digest, 21);
    block.KeySize = 0;
    block.KeyID = 0x0051A7EDu;
    block.r = pair.r;
    block.s = pair.s;
    verifier.SelectedPubKey = SignerKey().record;
  }
};

TEST_F(VerdictFixture, AuthenticPairIsVerified) {
  // The progress window names the key by SelectedPubKey's ID string, and then the authentic
  // verdict follows.
  ui.ExpectBigNumProgress("Verifying signed document", "Public Key ID = -0051A7ED");
  ui.ExpectInformation("VERIFIED: Signature is authentic.");
  verifier.VerifyEmbeddedSignature(block, digest);
}

TEST_F(VerdictFixture, AnotherDigestIsInvalid) {
  // Changing one bit of the digest makes the same r and s fail.
  digest[0] ^= 1;
  ui.ExpectBigNumProgress("Verifying signed document", "Public Key ID = -0051A7ED");
  ui.ExpectError("ERROR: Signature is invalid.");
  verifier.VerifyEmbeddedSignature(block, digest);
}

TEST_F(VerdictFixture, CancelShowsNoVerdict) {
  // Cancel comes after 4 meter steps, and no verdict message may follow it.
  ui.ExpectBigNumProgress("Verifying signed document", "Public Key ID = -0051A7ED", 4);
  verifier.VerifyEmbeddedSignature(block, digest);
}

TEST_F(VerdictFixture, DamagedKeyGetsAnErrorInsteadOfAVerdict) {
  // Size class 5 turns the ID string's first character into "?". The error replaces the progress
  // window and the verdict altogether.
  verifier.SelectedPubKey.SetKeySize(5);
  ui.ExpectError("Key ?0051A7ED cannot be used to verify: its record names an unknown key size.");
  verifier.VerifyEmbeddedSignature(block, digest);
}

}  // namespace
}  // namespace tamrel::sign
