// SPDX-License-Identifier: GPL-3.0-or-later
// Signed containers end to end: the question, the signer's key chosen in the selection
// dialog, the key ID match, and the verdict over all plaintext after the count message, or
// the message that verification was not performed.
#include <gtest/gtest.h>

#include "ScriptedContainerDialogs.h"
#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "container/DecryptFlow.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "forge/Signer.h"
#include "sign/EmbeddedSignatureVerifier.h"
#include "sign/ScriptedKeyDialogs.h"
#include "sign/SignTestKeys.h"

namespace tamrel::container {
namespace {

using forge::ForgeFile;
using test::ScriptedInteraction;

// Runs DecryptFlow, with an EmbeddedSignatureVerifier attached, against a forged private-key
// container whose signature covers the plaintext of all its files joined in file order. Each test
// queues the scripted answers and expected messages in the order the flow should raise them: the
// verify question, the key pick, decryption progress, the count message, then verification
// progress and a verdict. Only after that does it call DecryptSelected. The fixture writes a key
// ring holding another key and then the signer's, and makes the signer's ID the default. The cases
// are a good signature, a changed signature value, a declined overwrite, a mismatched key, no key
// picked, and a cancel during the check.
const std::string kQuestion =
    "Plaintext was signed with public key -0051A7ED.\rWould you like to verify the signature?";

// The short name is always the same, and method defaults to 1. TwoFiles gives table.bin method 0,
// so one signed run carries both method values.
ForgeFile File(std::string name, std::string content, std::uint8_t method = 1) {
  ForgeFile f;
  f.longName = std::move(name);
  f.shortName = "SHORT.TXT";
  f.content.assign(content.begin(), content.end());
  f.method = method;
  return f;
}

struct SignedContainer : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  test::ScriptedContainerDialogs dialogs;
  test::ScriptedKeyDialogs keyDialogs;
  app::TextBuffer editor;
  // Members are built in declaration order. settings, ui, dialogs and editor must stay above page
  // and verifier, which take them by reference.
  DecryptFlow page{settings, ui, dialogs, editor};
  sign::EmbeddedSignatureVerifier verifier{settings, ui, keyDialogs};
  std::filesystem::path out;

  const std::string letter = "Dear Bob,\r\nthe plan stands.\r\n";
  // The length constructor is needed because the literal holds a NUL byte, where the C-string
  // constructor would stop. It keeps all 10 bytes: three control bytes, CR, LF, a space and
  // "tail". That gives 5010 bytes of binary data.
  const std::string table = std::string(5000, 'x') + std::string("\x00\x01\x02\r\n tail", 10);

  void SetUp() override {
    out = dir / "out";
    std::filesystem::create_directory(out);
    dialogs.destination = out.string();
    // The check is attached before any container is opened, so every test's DecryptSelected runs
    // the signature path.
    page.SetSignatureCheck(&verifier);
    settings.DefaultKeyRing = (dir / "mine.tpk").string();
    settings.DefaultKeyID = "-0051A7ED";
    // Order matters: the signer's key is at index 1, which the first test expects preselected.
    // Pick(0) chooses the other key.
    forge::WriteKeyRingFile(settings.DefaultKeyRing, {test::OtherKey().record, test::SignerKey().record});
  }

  // A private-key container of the files, signed over their plaintext in file order by the
  // signer, opened, all files selected and the password queued.
  void OpenSigned(const std::vector<ForgeFile>& files, bool tamper = false) {
    std::string plaintext;
    for (const ForgeFile& f : files) plaintext.append(f.content.begin(), f.content.end());
    // The signature covers the concatenation, so the verifier must digest every file's bytes in
    // the same order to get a match.
    const forge::SignaturePair pair = forge::SignBytes(test::SignerKey(), plaintext, 31);
    forge::ContainerOptions o;
    o.formatCode = 7;
    o.password = "pw";
    o.files = files;
    o.signature = forge::ForgeSignature{0, 0x0051A7EDu, pair.r, pair.s};
    // Flipping the low bit of the first byte of s leaves the plaintext and key ID untouched, so
    // only the verdict differs.
    if (tamper) o.signature->s[0] ^= 1;
    forge::WriteBinaryFile(dir / "signed.tmr", forge::ForgeContainer(o));
    page.pendingContainer = (dir / "signed.tmr").string();
    page.OpenContainer(Source::TmrFile);
    ASSERT_EQ(page.signatureLabel, "Sig: -0051A7ED");
    page.SelectAllFiles();
    // The password is queued after opening, so it is there when DecryptSelected asks for it.
    dialogs.passwords.push_back("pw");
  }

  std::vector<ForgeFile> TwoFiles() const { return {File("letter.txt", letter), File("table.bin", table, 0)}; }
};

TEST_F(SignedContainer, AllFilesDecryptedThenTheVerdictAfterTheCount) {
  OpenSigned(TwoFiles());
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion,
                   app::Button::Yes);
  keyDialogs.Pick();  // the default key is preselected
  ui.ExpectByteProgress("Decrypting from signed.tmr");
  ui.ExpectInformation("2 files decrypted.");
  ui.ExpectBigNumProgress("Verifying signed document", "Public Key ID = -0051A7ED");
  ui.ExpectInformation("VERIFIED: Signature is authentic.");
  page.DecryptSelected(Target::DiskFiles);

  ASSERT_EQ(keyDialogs.shown.size(), 1u);
  EXPECT_EQ(keyDialogs.shown[0].caption, "Select signer's public key");
  EXPECT_EQ(keyDialogs.shown[0].keyRing, settings.DefaultKeyRing);
  EXPECT_EQ(keyDialogs.shown[0].keyId, "-0051A7ED");
  // Index 1 is the signer's place in the ring written in SetUp, found from the default key ID.
  EXPECT_EQ(keyDialogs.shown[0].preselected, 1);
  EXPECT_EQ(test::ReadFileBytes(out / "letter.txt"), letter);
}

// With a single file sent to the editor, the verdict must match the disk case, because the digest
// is taken over the decrypted bytes.
TEST_F(SignedContainer, DecryptedIntoTheEditorTheDigestStillCoversThePlaintextBytes) {
  OpenSigned({File("letter.txt", letter)});
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion,
                   app::Button::Yes);
  keyDialogs.Pick();
  ui.ExpectByteProgress("Decrypting from signed.tmr");
  ui.ExpectInformation("letter.txt decrypted into editor.");
  ui.ExpectBigNumProgress("Verifying signed document", "Public Key ID = -0051A7ED");
  ui.ExpectInformation("VERIFIED: Signature is authentic.");
  page.DecryptSelected(Target::Editor);
}

TEST_F(SignedContainer, ChangedSignatureValueIsInvalid) {
  OpenSigned(TwoFiles(), true);
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion,
                   app::Button::Yes);
  keyDialogs.Pick();
  ui.ExpectByteProgress("Decrypting from signed.tmr");
  ui.ExpectInformation("2 files decrypted.");
  ui.ExpectBigNumProgress("Verifying signed document", "Public Key ID = -0051A7ED");
  ui.ExpectError("ERROR: Signature is invalid.");
  page.DecryptSelected(Target::DiskFiles);
}

TEST_F(SignedContainer, OneFileDeclinedMeansVerificationWasNotPerformed) {
  // A file already in the destination forces the overwrite prompt. Answering No leaves 1 of 2
  // files decrypted, so the verdict is replaced by the not-performed message.
  test::WriteFileBytes(out / "table.bin", "keep me");
  OpenSigned(TwoFiles());
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion,
                   app::Button::Yes);
  keyDialogs.Pick();
  ui.ExpectByteProgress("Decrypting from signed.tmr");
  ui.ExpectMessage(app::MessageKind::Confirmation, "table.bin already exists.  Overwrite?", app::Button::No);
  ui.ExpectInformation("1 file decrypted.");
  ui.ExpectInformation("Signature verification was not performed\rbecause not all of the files were decrypted.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(test::ReadFileBytes(out / "table.bin"), "keep me");
}

TEST_F(SignedContainer, AnotherKeyChosenStopsBeforeAnythingIsDecrypted) {
  OpenSigned(TwoFiles());
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion,
                   app::Button::Yes);
  keyDialogs.Pick(0);  // Olga's key
  ui.ExpectError("Selected key id does not match signer's key id.");
  page.DecryptSelected(Target::DiskFiles);
  EXPECT_FALSE(std::filesystem::exists(out / "letter.txt"));
}

// A check the user asked for is never dropped without a word: with no key picked (an empty key
// ring, or the dialog's "Don't Verify"), the files are decrypted and the end says the signature
// was not verified. Answering No asks for no check, and nothing is said of it.
TEST_F(SignedContainer, ACheckAskedForWithoutAKeyEndsSayingTheSignatureWasNotVerified) {
  constexpr const char* kNotVerified =
      "The signature was not verified: no signer's key was selected.\rThe files were decrypted without it.";
  // The key ring is emptied before opening, so the selection dialog has nothing to offer.
  forge::WriteKeyRingFile(settings.DefaultKeyRing, {});
  OpenSigned(TwoFiles());
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion,
                   app::Button::Yes);
  keyDialogs.Pick();  // an empty key ring: nothing to pick
  ui.ExpectByteProgress("Decrypting from signed.tmr");
  ui.ExpectInformation("2 files decrypted.");
  ui.ExpectMessage(app::MessageKind::Warning, app::MessageId::SignatureNotVerified, kNotVerified, app::Button::Ok);
  DecryptOutcome outcome = page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(outcome.decrypted, 2u);
  EXPECT_EQ(outcome.signature, SignatureVerdict::NoKey);
  ASSERT_TRUE(outcome.signatureError);
  EXPECT_EQ(outcome.signatureError->id, app::MessageId::SignatureNotVerified);
  ASSERT_EQ(keyDialogs.shown.size(), 1u);
  EXPECT_EQ(keyDialogs.shown[0].cancelText, "Don't Verify");

  // The ring is restored so that a key could be picked, isolating the user's Cancel as the only
  // reason for NoKey.
  forge::WriteKeyRingFile(settings.DefaultKeyRing, {test::OtherKey().record, test::SignerKey().record});
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion,
                   app::Button::Yes);
  keyDialogs.Cancel();  // the signer's key is there, and the user declines to use it
  ui.ExpectByteProgress("Decrypting from signed.tmr");
  // letter.txt exists from the previous run. Answering All covers table.bin too, so no second
  // prompt is queued.
  ui.ExpectMessage(app::MessageKind::Confirmation, "letter.txt already exists.  Overwrite?", app::Button::All);
  ui.ExpectInformation("2 files decrypted.");
  ui.ExpectMessage(app::MessageKind::Warning, app::MessageId::SignatureNotVerified, kNotVerified, app::Button::Ok);
  outcome = page.DecryptSelected(Target::DiskFiles);
  EXPECT_EQ(outcome.signature, SignatureVerdict::NoKey);

  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion, app::Button::No);
  ui.ExpectByteProgress("Decrypting from signed.tmr");
  ui.ExpectMessage(app::MessageKind::Confirmation, "letter.txt already exists.  Overwrite?", app::Button::All);
  ui.ExpectInformation("2 files decrypted.");
  outcome = page.DecryptSelected(Target::DiskFiles);
  // Declining the question leaves both the verdict and the error empty, and no warning is queued.
  EXPECT_FALSE(outcome.signature);
  EXPECT_FALSE(outcome.signatureError);
}

TEST_F(SignedContainer, CancelDuringTheCheckShowsNoVerdict) {
  OpenSigned(TwoFiles());
  ui.ExpectMessage(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion, kQuestion,
                   app::Button::Yes);
  keyDialogs.Pick();
  ui.ExpectByteProgress("Decrypting from signed.tmr");
  ui.ExpectInformation("2 files decrypted.");
  // Unlike the other tests, this verification progress takes a further argument, and no verdict
  // message is queued after it.
  ui.ExpectBigNumProgress("Verifying signed document", "Public Key ID = -0051A7ED", 5);
  page.DecryptSelected(Target::DiskFiles);
}

}  // namespace
}  // namespace tamrel::container
