// SPDX-License-Identifier: GPL-3.0-or-later
// The Keys page's part of the Verify button: reading the one selected key's record, which the
// window then hands to the Verify command.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScriptedInteraction.h"
#include "SignTestKeys.h"
#include "TempDir.h"
#include "forge/Signer.h"
#include "keys/KeyRingFlow.h"
#include "sign/VerifyFlow.h"

namespace tamrel::sign {
namespace {

using test::ScriptedInteraction;

// The page keeps the settings, ui and editorText it is built with, so those members are declared
// before page and constructed first.
struct PageFixture : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  app::TextBuffer editorText;
  keys::KeyRingFlow page{settings, ui, editorText};

  void SetUp() override {
    // Sorted by name: "Olga Other" before "Sam Signer".
    forge::WriteKeyRingFile(dir / "ring.tpk", {test::OtherKey().record, test::SignerKey().record});
    page.keyRingPath = (dir / "ring.tpk").string();
    // An ASSERT in SetUp stops the test when the list cannot be loaded.
    ASSERT_TRUE(page.LoadKeyList());
  }
};

TEST_F(PageFixture, TheOneSelectedKeyIsReadAndVerifiesWithTheCommand) {
  // Index 1 in the sorted list is the signer.
  page.SelectOnly(1);
  const auto key = page.ReadSelectedKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(key->bytes == test::SignerKey().record.bytes);

  // The record read from the page must verify a text clear-signed by the signer, with the same
  // scripted progress and result as in the Verify tests.
  editorText.SetText(forge::JoinLines(forge::ClearSign(test::SignerKey(), {"hello"}, 1)));
  ui.ExpectByteProgress("Secure Hash Algorithm");
  ui.ExpectBigNumProgress("Verifying signed document", "Editor");
  ui.ExpectInformation("VERIFIED: Signature is authentic.");
  VerifyFlow command(settings, ui, editorText);
  EXPECT_EQ(command.VerifySignature(*key, SignatureSource::Editor).outcome, VerifyOutcome::Authentic);
}

TEST_F(PageFixture, NothingIsReadUnlessExactlyOneKeyIsSelected) {
  EXPECT_FALSE(page.ReadSelectedKey().has_value());
  // With nothing selected, and then with both keys selected, nothing is read. The empty log shows
  // that neither case made any dialog or message.
  page.selected.assign(2, true);
  EXPECT_FALSE(page.ReadSelectedKey().has_value());
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(PageFixture, AKeyRingGoneSinceListingIsReported) {
  page.SelectOnly(0);
  // The file is deleted after listing. Reading opens it again and reports the full ring path.
  std::filesystem::remove(dir / "ring.tpk");
  ui.ExpectError("Error opening " + page.keyRingPath);
  EXPECT_FALSE(page.ReadSelectedKey().has_value());
}

}  // namespace
}  // namespace tamrel::sign
