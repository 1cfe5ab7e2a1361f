// SPDX-License-Identifier: GPL-3.0-or-later
// Session key recovery driven by a scripted user: containers are built in memory from forged
// keys (entries masked with GMP, trustee shares over GF(257), check values from the forge's
// cipher), so only the recovery itself is under test.
#include "container/SessionKeyRecovery.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <random>

#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "container/Container.h"
#include "container/ContainerDialogs.h"
#include "crypto/ByteOrder.h"
#include "forge/ForgeCipher.h"
#include "forge/KeyEntryForge.h"
#include "forge/KeyForge.h"

namespace tamrel::container {
namespace {

using app::ErrorCode;
using test::ScriptedInteraction;
using SessionKey = std::array<std::uint8_t, 20>;

// ---- Keys, forged once for the program ----

struct KeySpec {
  const char* name;
  // Passed to ForgeKey as the key's size. Alice's 0 and Bob's 1 give the recipients of different
  // sizes that one test needs.
  std::uint8_t keySize;
  // Shown in the expected messages after a sign: Bob's 0x00000B0B appears as +00000B0B and Alice's
  // 0x0000A11C as -0000A11C.
  std::uint32_t keyId;
  const char* password;
};

// Position in this table = line in the test key ring.
constexpr KeySpec kKeys[] = {
    {"Alice <alice>", 0, 0x0000A11C, "alice pw"},  {"Bob <bob>", 1, 0x00000B0B, "Bob's Password"},
    {"Trustee One", 0, 0x00000071, "trustee one"}, {"Trustee Two", 0, 0x00000072, "Trustee Two"},
    {"Trustee Three", 0, 0x00000073, "TRUSTEE 3"},
};
// Each value must equal the position of its key in kKeys, because it indexes both that table and
// the forged records, and is used as the line selected in the dialog.
enum KeyLine {
  kAlice,
  kBob,
  kT1,
  kT2,
  kT3,
};

const keys::TPubKeyRecord& Key(KeyLine line) {
  // A function-local static, so all five records are forged once, on first use, and shared by
  // every test. Seeds run 101 to 105 in table order, making each key distinct and repeatable.
  static const std::vector<keys::TPubKeyRecord> records = [] {
    std::vector<keys::TPubKeyRecord> all;
    std::uint64_t seed = 100;
    for (const KeySpec& k : kKeys)
      all.push_back(forge::ForgeKey(k.name, k.keySize, k.keyId, k.password, {2099, 12, 31}, ++seed).record);
    return all;
  }();
  return records[line];
}

std::string password(KeyLine line) { return kKeys[line].password; }
// The key ID in the form the progress and error messages print it.
std::string Id(KeyLine line) { return keys::KeyIdString(Key(line)); }

// ---- Containers built in memory ----

KeyEntry ParseEntry(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  // Splits a forged entry: byte 0 is the key size, bytes 1 to 4 the little-endian key ID, the next
  // n bytes the masked key, and the rest the ephemeral number. With n = 20 the masked bytes are 5
  // to 24 and the number starts at 25. The input must be longer than 5 + n bytes.
  KeyEntry entry;
  entry.KeySize = bytes[0];
  entry.KeyID = crypto::Load32Le(&bytes[1]);
  std::copy_n(bytes.begin() + 5, n, entry.masked.begin());
  entry.ephemeral = crypto::BigNumFromBytes(bytes.data() + 5 + n, bytes.size() - 5 - n);
  return entry;
}

// The check value is computed by the forge's cipher from the candidate key and this IV. This lets
// recovery test a key against the header without any file data.
void SetCommonHeader(Container& c, int code, const SessionKey& cipherKey, std::mt19937_64& random) {
  c.format = *LookupFormat(code);
  c.displayName = "letters.tmr";
  c.header.fileCount = 1;
  for (std::uint8_t& b : c.header.headerIV) b = static_cast<std::uint8_t>(random());
  forge::ForgeCipher cipher(static_cast<std::uint8_t>(code), cipherKey);
  c.header.checkValue = cipher.CheckValue(c.header.headerIV);
}

// A public-key container hiding `key` for the recipients and sharing it among the trustees.
std::unique_ptr<Container> PublicContainer(int code, const SessionKey& key,
                                           const std::vector<keys::TPubKeyRecord>& recipients,
                                           const std::vector<keys::TPubKeyRecord>& trustees, std::uint8_t threshold,
                                           std::uint64_t seed = 7) {
  // The fixed default seed makes the IV, masks and shares the same on every run.
  std::mt19937_64 random(seed);
  auto c = std::make_unique<Container>();
  SetCommonHeader(*c, code, key, random);
  // Only the first n of the 20 session-key bytes are masked into each entry, where n is what the
  // format's cipher carries.
  const std::size_t n = forge::ForgeCipher::KeyBytes(static_cast<std::uint8_t>(code));
  for (const keys::TPubKeyRecord& r : recipients)
    c->recipients.push_back(ParseEntry(forge::ForgeKeyEntry(r, key.data(), n, random), n));
  // Splits the key into one share per trustee, of which any `threshold` rebuild it. Each share is
  // masked for its own trustee in the same order, so entry t holds share t.
  const auto shares = forge::ShareSecret(key, trustees.size(), threshold, random);
  for (std::size_t t = 0; t < trustees.size(); ++t)
    c->trustees.push_back(ParseEntry(forge::ForgeKeyEntry(trustees[t], shares[t].data(), n, random), n));
  c->header.recipientCount = static_cast<std::uint16_t>(recipients.size());
  c->header.trusteeCount = static_cast<std::uint8_t>(trustees.size());
  // Stored exactly as given, even 0 or above the trustee count; the test of unreachable thresholds
  // depends on that.
  c->header.threshold = threshold;
  return c;
}

// SHA-1 by OpenSSL, in the reversed order the program reads digests in.
SessionKey ReversedSha1(const std::string& data) {
  SessionKey digest{};
  unsigned length = 0;
  // SHA-1 fills all 20 bytes of the array; the reverse that follows swaps byte 0 with byte 19, and
  // so on.
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha1(), nullptr), 1);
  std::reverse(digest.begin(), digest.end());
  return digest;
}

// A private-key container whose session key is SHA-1(hashedPassword, salt).
std::unique_ptr<Container> PrivateContainer(int code, const std::string& hashedPassword, bool caseSensitive) {
  // Seeded from the code, so each code gets its own fixed salt and IV.
  std::mt19937_64 random(static_cast<std::uint64_t>(code));
  auto c = std::make_unique<Container>();
  // Only the flag is stored. The key is derived from `hashedPassword` as given, so a
  // case-insensitive container must be built from the already upper-cased password.
  c->header.caseSensitive = caseSensitive;
  for (std::uint8_t& b : c->header.salt) b = static_cast<std::uint8_t>(random());
  const std::string salt(c->header.salt.begin(), c->header.salt.end());
  // Uses the same generator after the salt, so the IV comes from the values that follow it.
  SetCommonHeader(*c, code, ReversedSha1(hashedPassword + salt), random);
  return c;
}

SessionKey TestSessionKey() {
  SessionKey key{};
  // Byte i is 0xA5 ^ (i * 37), truncated to 8 bits: key[0] = 0xA5, key[1] = 0xA5 ^ 0x25 = 0x80,
  // key[2] = 0xA5 ^ 0x4A = 0xEF.
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 37));
  return key;
}

// The container's cipher decrypts what the forge encrypted under the same key: the keys are
// the right ones, not merely a 16-bit check value match.
void ExpectCipherDecrypts(Container& c, const SessionKey& key) {
  // Stops before the container's cipher is used while it has no key.
  ASSERT_TRUE(c.sessionKeyReady);
  const forge::Iv iv{1, 2, 3, 4, 5, 6, 7, 8};
  // 32 bytes of plaintext is four times the 8-byte IV, so the comparison covers more than a single
  // block.
  std::array<std::uint8_t, 32> text{};
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(i * 11);
  auto data = text;
  forge::ForgeCipher cipher(static_cast<std::uint8_t>(c.format.code), key);
  cipher.Start(iv);
  cipher.Encrypt(data.data(), data.size());
  // Restarts the container's cipher at the same IV the forge used, so the bytes only return to
  // `text` if both hold the same key.
  c.cipher.StartRun(iv.data());
  c.cipher.Decrypt(data.data(), data.size());
  EXPECT_EQ(data, text);
}

// ---- The scripted dialogs ----

using KeyDialogUser = std::function<bool(DecryptKeyRequest&)>;

// Stricter than the shared scripted dialogs: it checks each password dialog's case label and logs
// every dialog into ui.log, so tests can check order and count against messages.
class ScriptedDialogs : public ContainerDialogs {
 public:
  explicit ScriptedDialogs(ScriptedInteraction& ui) : m_ui(ui) {}
  // Fails the test if any expected password or key dialog was left unused.
  ~ScriptedDialogs() override {
    if (!m_passwords.empty() || !m_keyDialogs.empty()) ADD_FAILURE() << "a scripted dialog was never shown";
  }

  void ExpectPassword(std::string caseLabel, std::optional<std::string> answer) {
    m_passwords.push_back({std::move(caseLabel), std::move(answer)});
  }
  // One showing of the decrypt key dialog: the window runs Prepare, then the user acts; the
  // dialog closes with OK when the user function returns true, with Cancel otherwise.
  void ExpectKeyDialog(KeyDialogUser user) { m_keyDialogs.push_back(std::move(user)); }

  std::optional<crypto::SecretString> AskPassword(const PasswordRequest& request) override {
    m_ui.log.push_back("Password dialog: " + request.caption + " | " + request.caseLabel);
    if (m_passwords.empty()) {
      ADD_FAILURE() << "unexpected password dialog";
      return std::nullopt;
    }
    auto [caseLabel, answer] = m_passwords.front();
    m_passwords.pop_front();
    // The case label tells the user whether case matters; a wrong label fails here even if the
    // answer is accepted.
    EXPECT_EQ(request.caseLabel, caseLabel);
    if (!answer) return std::nullopt;
    return crypto::SecretString(*answer);
  }

  bool RunDecryptKeyDialog(DecryptKeyRequest& dialog) override {
    m_ui.log.push_back("Key dialog: " + dialog.caption);
    if (m_keyDialogs.empty()) {
      ADD_FAILURE() << "unexpected decrypt key dialog";
      return false;
    }
    KeyDialogUser user = m_keyDialogs.front();
    m_keyDialogs.pop_front();
    dialog.Prepare();
    // Checked after Prepare, as the window would run it, so every showing must start with an empty
    // password field.
    EXPECT_TRUE(dialog.password.empty()) << "the password field is emptied on every showing";
    return user(dialog);
  }

  // Session key recovery never asks for a destination.
  DestinationReply ChooseDestination(const std::string&) override {
    ADD_FAILURE() << "unexpected destination dialog";
    return {};
  }

 private:
  ScriptedInteraction& m_ui;
  std::deque<std::pair<std::string, std::optional<std::string>>> m_passwords;
  std::deque<KeyDialogUser> m_keyDialogs;
};

// The user selects his key's line, an entry of the recipient or trustee list, types the
// password and presses that group's Decrypt button.
bool Press(DecryptKeyRequest& d, KeyLine key, DecryptMode mode, int entry, const std::string& password) {
  // The KeyLine value doubles as the line in the key ring, because SetUp writes the ring in kKeys
  // order.
  d.publicKeys.itemIndex = key;
  (mode == DecryptMode::Recipient ? d.recipientList : d.trusteeList).itemIndex = entry;
  d.password = crypto::SecretString(password);
  // The Decrypt button's result. False keeps the dialog open, so a user function may press again
  // within one showing.
  return mode == DecryptMode::Recipient ? d.DecryptAsRecipient() : d.DecryptAsTrustee();
}

KeyDialogUser Pick(KeyLine key, DecryptMode mode, int entry, std::string password) {
  return [=](DecryptKeyRequest& d) {
    // The pick is expected to pass the dialog's own checks. If it fails, the test fails and the
    // dialog still closes with Cancel.
    const bool ok = Press(d, key, mode, entry, password);
    EXPECT_TRUE(ok);
    return ok;
  };
}
// Uses the key's real password from kKeys.
KeyDialogUser Recipient(KeyLine key, int entry) { return Pick(key, DecryptMode::Recipient, entry, password(key)); }
KeyDialogUser Trustee(KeyLine key, int entry) { return Pick(key, DecryptMode::Trustee, entry, password(key)); }
// Closes the dialog without pressing anything, which recovery treats as Cancel.
KeyDialogUser CancelDialog() {
  return [](DecryptKeyRequest&) { return false; };
}

constexpr const char* kRecipientCaption = "Decrypting private session key";
constexpr const char* kTrusteeCaption = "Decrypting trustee key share";

struct SessionKeyRecoveryTest : ::testing::Test {
  test::TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  ScriptedDialogs dialogs{ui};
  DecryptKeyRequest dialog{settings, ui};
  // The key ring lives in the test's temporary directory, so each test writes and loads its own
  // copy.
  std::string ring = (dir / "mine.tpk").string();

  void SetUp() override {
    std::vector<keys::TPubKeyRecord> records;
    // Writes all five records in kKeys order, so each KeyLine is also a line in the ring that
    // LoadKeyRing reads.
    for (std::size_t i = 0; i < std::size(kKeys); ++i) records.push_back(Key(static_cast<KeyLine>(i)));
    forge::WriteKeyRingFile(ring, records);
    ASSERT_TRUE(dialog.LoadKeyRing(ring));
  }

  app::Status Recover(Container& c) {
    // Must come before each recovery, so the dialog lists this container's entries and threshold.
    dialog.SetEntries(c.recipients, c.trustees, c.header.threshold);
    return RecoverSessionKey(c, dialog, ui, dialogs);
  }

  void ExpectFailure(const app::Status& status, ErrorCode code, const Container& c) {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, code);
    // A failed recovery must leave the container without a key.
    EXPECT_FALSE(c.sessionKeyReady);
  }
};

// ---- Private-key form ----

class PrivateKeyRecoveryTest : public SessionKeyRecoveryTest, public ::testing::WithParamInterface<int> {};

TEST_P(PrivateKeyRecoveryTest, RightPasswordKeysTheCipherAndWrongOneIsRefused) {
  const int code = GetParam();
  auto c = PrivateContainer(code, "open sesame", true);
  dialogs.ExpectPassword("Case sensitivity is ON", "not it");
  ui.ExpectError("Password is incorrect");
  // The same container is then recovered with the right password, which shows a failure leaves it
  // usable for another attempt.
  ExpectFailure(Recover(*c), ErrorCode::WrongKey, *c);

  dialogs.ExpectPassword("Case sensitivity is ON", "open sesame");
  ASSERT_TRUE(Recover(*c).ok());
  const std::string salt(c->header.salt.begin(), c->header.salt.end());
  ExpectCipherDecrypts(*c, ReversedSha1("open sesame" + salt));
  // The first log line is the password dialog, captioned with the container's display name.
  EXPECT_EQ(ui.log.front(), "Password dialog: letters.tmr | Case sensitivity is ON");
}

// 3 and 4 use the generated Blowfish tables; 3 and 5 are PC1, 6 CAST, 7 Blowfish, 8 cascade.
INSTANTIATE_TEST_SUITE_P(EveryPrivateCode, PrivateKeyRecoveryTest, ::testing::Values(3, 4, 5, 6, 7, 8));

TEST_F(SessionKeyRecoveryTest, CaseInsensitivePasswordMatchesInAnyCaseButOnlyAsciiLettersChange) {
  // The encrypting side upper-cased a-z only; the 8-bit e-acute (0xE9) stays as it is.
  auto c = PrivateContainer(7, "MIXED CASE \xE9T\xE9 42", false);
  // Differs from the stored password only in ASCII letters. The 0xE9 bytes are identical on both
  // sides, so upper-casing a-z alone turns it into the stored string.
  dialogs.ExpectPassword("Case sensitivity is OFF", "mIxEd cAsE \xE9t\xE9 42");
  ASSERT_TRUE(Recover(*c).ok());
  EXPECT_TRUE(c->sessionKeyReady);
}

TEST_F(SessionKeyRecoveryTest, CaseSensitivePasswordRefusesAnotherCase) {
  auto c = PrivateContainer(6, "Open Sesame", true);
  dialogs.ExpectPassword("Case sensitivity is ON", "OPEN SESAME");
  ui.ExpectError("Password is incorrect");
  ExpectFailure(Recover(*c), ErrorCode::WrongKey, *c);
}

TEST_F(SessionKeyRecoveryTest, CancelledPasswordDialogFailsWithoutMessage) {
  auto c = PrivateContainer(8, "pw", true);
  dialogs.ExpectPassword("Case sensitivity is ON", std::nullopt);
  ExpectFailure(Recover(*c), ErrorCode::Cancelled, *c);
  // The only log line is the password dialog itself: no error message follows a cancel.
  EXPECT_EQ(ui.log.size(), 1u);
}

// ---- Recipients ----

class RecipientRecoveryTest : public SessionKeyRecoveryTest, public ::testing::WithParamInterface<int> {};

TEST_P(RecipientRecoveryTest, RecipientPasswordUnmasksTheSessionKey) {
  const SessionKey key = TestSessionKey();
  auto c = PublicContainer(GetParam(), key, {Key(kAlice), Key(kBob)}, {}, 0);
  // Bob's key at entry 1, the second recipient.
  dialogs.ExpectKeyDialog(Recipient(kBob, 1));
  ui.ExpectBigNumProgress(kRecipientCaption, "Public Key ID = +00000B0B");
  ASSERT_TRUE(Recover(*c).ok());
  ExpectCipherDecrypts(*c, key);
  EXPECT_EQ(ui.log.front(), "Key dialog: Decrypt letters.tmr");
  // After the attempt the field holds 15 x's, although the password typed was 14 characters.
  EXPECT_EQ(dialog.password.str(), "xxxxxxxxxxxxxxx");
  ASSERT_FALSE(ui.meters.empty());
  // The meters never move backwards and end at 100.
  EXPECT_TRUE(std::is_sorted(ui.meters.begin(), ui.meters.end()));
  EXPECT_EQ(ui.meters.back(), 100);
}

// PC1 and CAST carry 5 and 16 masked bytes, Blowfish and the cascade 20.
INSTANTIATE_TEST_SUITE_P(EveryPublicCode, RecipientRecoveryTest, ::testing::Values(9, 10, 11, 12));

TEST_F(SessionKeyRecoveryTest, RecipientsOfDifferentSizesEachRecoverTheKey) {
  const SessionKey key = TestSessionKey();
  for (const auto& [line, entry] : {std::pair{kAlice, 0}, std::pair{kBob, 1}}) {
    // A fresh container for each recipient, so the second recovery does not start from a key
    // already found.
    auto c = PublicContainer(11, key, {Key(kAlice), Key(kBob)}, {}, 0);
    dialogs.ExpectKeyDialog(Recipient(line, entry));
    ui.ExpectBigNumProgress(kRecipientCaption, "Public Key ID = " + Id(line));
    ASSERT_TRUE(Recover(*c).ok()) << Id(line);
    ExpectCipherDecrypts(*c, key);
  }
}

TEST_F(SessionKeyRecoveryTest, WrongRecipientPasswordIsFoundAfterTheExponentiation) {
  auto c = PublicContainer(11, TestSessionKey(), {Key(kAlice)}, {}, 0);
  // Differs from "alice pw" only in its first letter. The error comes after the progress window,
  // once unmasking has run.
  dialogs.ExpectKeyDialog(Pick(kAlice, DecryptMode::Recipient, 0, "Alice pw"));
  ui.ExpectBigNumProgress(kRecipientCaption, "Public Key ID = -0000A11C");
  ui.ExpectError("Password is incorrect");
  ExpectFailure(Recover(*c), ErrorCode::WrongKey, *c);
  EXPECT_EQ(dialog.password.str(), "xxxxxxxxxxxxxxx");
}

TEST_F(SessionKeyRecoveryTest, WithRetriesAWrongRecipientOrTrusteePasswordShowsTheDialogAgain) {
  const SessionKey key = TestSessionKey();
  auto c = PublicContainer(11, key, {Key(kAlice)}, {}, 0);
  dialogs.ExpectKeyDialog(Pick(kAlice, DecryptMode::Recipient, 0, "Alice pw"));
  ui.ExpectBigNumProgress(kRecipientCaption, "Public Key ID = -0000A11C");
  ui.ExpectError("Password is incorrect");
  dialogs.ExpectKeyDialog(Recipient(kAlice, 0));
  ui.ExpectBigNumProgress(kRecipientCaption, "Public Key ID = -0000A11C");
  dialog.SetEntries(c->recipients, c->trustees, c->header.threshold);
  // The final argument of 3 gives the user more attempts: after the error the dialog is shown
  // again instead of recovery failing.
  ASSERT_TRUE(RecoverSessionKey(*c, dialog, ui, dialogs, 3).ok());
  ExpectCipherDecrypts(*c, key);

  // Trustees start their round again: the share decrypted before the failure is gone.
  auto t = PublicContainer(11, key, {}, {Key(kT1), Key(kT2), Key(kT3)}, 2);
  dialogs.ExpectKeyDialog(Trustee(kT1, 0));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000071");
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  // The wrong share is only noticed once two shares are combined, so the message cannot name which
  // trustee was wrong.
  dialogs.ExpectKeyDialog(Pick(kT2, DecryptMode::Trustee, 1, "not it"));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000072");
  ui.ExpectError("At least 1 trustee password was incorrect");
  dialogs.ExpectKeyDialog(Trustee(kT2, 1));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000072");
  // "1 of 2" again after the second pick of trustee two: the share from trustee one was dropped
  // after the failure.
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  dialogs.ExpectKeyDialog(Trustee(kT3, 2));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000073");
  dialog.SetEntries(t->recipients, t->trustees, t->header.threshold);
  ASSERT_TRUE(RecoverSessionKey(*t, dialog, ui, dialogs, 3).ok());
  ExpectCipherDecrypts(*t, key);
}

TEST_F(SessionKeyRecoveryTest, DialogChecksKeepItOpenUntilTheUserGetsItRight) {
  auto c = PublicContainer(10, TestSessionKey(), {Key(kAlice), Key(kBob)}, {}, 0);
  dialogs.ExpectKeyDialog([](DecryptKeyRequest& d) {
    // Alice's key against Bob's entry fails the dialog's own check; no progress window appears.
    EXPECT_FALSE(Press(d, kAlice, DecryptMode::Recipient, 1, "alice pw"));  // Bob's entry
    // An empty password is also refused before any arithmetic.
    EXPECT_FALSE(Press(d, kAlice, DecryptMode::Recipient, 0, ""));
    return Press(d, kAlice, DecryptMode::Recipient, 0, "alice pw");
  });
  ui.ExpectError("Public key mismatch.  Your key must match\rone of the key IDs in the recipient box.");
  ui.ExpectError("No password entered.");
  ui.ExpectBigNumProgress(kRecipientCaption, "Public Key ID = -0000A11C");
  ASSERT_TRUE(Recover(*c).ok());
}

TEST_F(SessionKeyRecoveryTest, NoKeySelectedThenCancelFailsSilently) {
  auto c = PublicContainer(11, TestSessionKey(), {Key(kAlice)}, {}, 0);
  // A dialog on which no key line has ever been selected, unlike the fixture's.
  DecryptKeyRequest fresh{settings, ui};
  dialogs.ExpectKeyDialog([](DecryptKeyRequest& d) {
    d.password = crypto::SecretString("alice pw");
    return d.DecryptAsRecipient();
  });
  ui.ExpectError("No public key selected.");
  // The press fails its check, then the user function's false closes the dialog, so recovery ends
  // as Cancelled.
  fresh.SetEntries(c->recipients, c->trustees, 0);
  ExpectFailure(RecoverSessionKey(*c, fresh, ui, dialogs), ErrorCode::Cancelled, *c);
}

TEST_F(SessionKeyRecoveryTest, RecipientChosenAfterATrusteeShareEndsWithTheRecipientsKey) {
  const SessionKey key = TestSessionKey();
  auto c = PublicContainer(12, key, {Key(kAlice)}, {Key(kT1), Key(kT2), Key(kT3)}, 2);
  dialogs.ExpectKeyDialog(Trustee(kT1, 0));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000071");
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  dialogs.ExpectKeyDialog(Recipient(kAlice, 0));
  ui.ExpectBigNumProgress(kRecipientCaption, "Public Key ID = -0000A11C");
  // The recipient's key completes recovery even though one trustee share was already decrypted.
  ASSERT_TRUE(Recover(*c).ok());
  ExpectCipherDecrypts(*c, key);
}

// ---- Damaged key rings ----

TEST_F(SessionKeyRecoveryTest, KeyWithAShortPrimeGivesAMessageInsteadOfArithmetic) {
  keys::TPubKeyRecord damaged = Key(kAlice);
  crypto::BigNum p = damaged.P();
  // Index 15 is the top word of the sixteen that hold a 512-bit prime; clearing it makes the prime
  // too short for its key size.
  p[15] = 0;  // top word of a 512-bit prime
  damaged.SetP(p);
  forge::WriteKeyRingFile(ring, {damaged});
  ASSERT_TRUE(dialog.LoadKeyRing(ring));
  auto c = PublicContainer(11, TestSessionKey(), {Key(kAlice)}, {}, 0);
  dialogs.ExpectKeyDialog(Recipient(kAlice, 0));
  // Reported without a progress window; the dialog is then shown again, and the user cancels.
  ui.ExpectError("Public key -0000A11C is damaged: its prime does not fit its key size.");
  dialogs.ExpectKeyDialog(CancelDialog());
  ExpectFailure(Recover(*c), ErrorCode::Cancelled, *c);
}

TEST_F(SessionKeyRecoveryTest, KeyRecordWhoseSizeChangedSinceListingIsRefused) {
  keys::TPubKeyRecord damaged = Key(kAlice);
  damaged.SetKeySize(2);
  // The fixture loaded the good record before this rewrite. The expected error shows the
  // decryption uses the record now in the file.
  forge::WriteKeyRingFile(ring, {damaged});  // after the dialog listed the good record
  auto c = PublicContainer(11, TestSessionKey(), {Key(kAlice)}, {}, 0);
  dialogs.ExpectKeyDialog(Recipient(kAlice, 0));
  ui.ExpectError("Public key -0000A11C is damaged: its prime does not fit its key size.");
  dialogs.ExpectKeyDialog(CancelDialog());
  ExpectFailure(Recover(*c), ErrorCode::Cancelled, *c);
}

// ---- Trustees ----

TEST_F(SessionKeyRecoveryTest, TwoOfThreeTrusteesReportProgressThenCombine) {
  const SessionKey key = TestSessionKey();
  auto c = PublicContainer(11, key, {}, {Key(kT1), Key(kT2), Key(kT3)}, 2);
  // The third trustee, at entry 2, goes first and the first trustee second, so the order of shares
  // does not matter.
  dialogs.ExpectKeyDialog(Trustee(kT3, 2));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000073");
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  dialogs.ExpectKeyDialog([](DecryptKeyRequest& d) {
    // The dialog keeps the last selections between rounds.
    EXPECT_EQ(d.trusteeList.itemIndex, 2);
    return Press(d, kT1, DecryptMode::Trustee, 0, password(kT1));
  });
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000071");
  ASSERT_TRUE(Recover(*c).ok());
  ExpectCipherDecrypts(*c, key);
}

TEST_F(SessionKeyRecoveryTest, SameTrusteeTwiceIsRefusedWithoutAnotherExponentiation) {
  const SessionKey key = TestSessionKey();
  auto c = PublicContainer(11, key, {}, {Key(kT1), Key(kT2), Key(kT3)}, 2);
  dialogs.ExpectKeyDialog(Trustee(kT2, 1));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000072");
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  dialogs.ExpectKeyDialog(Trustee(kT2, 1));
  // Refused before any progress window, so the same share is never decrypted twice.
  ui.ExpectError("Trustee key -00000072 was already selected.");  // no progress window before it
  dialogs.ExpectKeyDialog(Trustee(kT1, 0));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000071");
  ASSERT_TRUE(Recover(*c).ok());
  ExpectCipherDecrypts(*c, key);
}

TEST_F(SessionKeyRecoveryTest, TrusteesAtPositionsOneAndTenCombine) {
  const SessionKey key = TestSessionKey();
  std::vector<keys::TPubKeyRecord> trustees{Key(kT1)};
  // Eight filler trustees with IDs 0x102 to 0x109, so the two real ones sit at entries 0 and 9.
  for (std::uint32_t id = 2; id <= 9; ++id) trustees.push_back(forge::SyntheticRecord("Filler", 0, 0x100 + id));
  trustees.push_back(Key(kT2));
  auto c = PublicContainer(11, key, {}, trustees, 2);
  dialogs.ExpectKeyDialog(Trustee(kT2, 9));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000072");
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  dialogs.ExpectKeyDialog(Trustee(kT1, 0));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000071");
  ASSERT_TRUE(Recover(*c).ok());
  ExpectCipherDecrypts(*c, key);
}

TEST_F(SessionKeyRecoveryTest, ThresholdOneMakesASingleShareTheKey) {
  const SessionKey key = TestSessionKey();
  auto c = PublicContainer(10, key, {}, {Key(kT1), Key(kT2), Key(kT3)}, 1);
  dialogs.ExpectKeyDialog(Trustee(kT2, 1));
  // With threshold 1 no "so far" message is expected: one share ends recovery.
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000072");
  ASSERT_TRUE(Recover(*c).ok());
  ExpectCipherDecrypts(*c, key);
}

TEST_F(SessionKeyRecoveryTest, WrongTrusteePasswordIsFoundOnlyAfterCombining) {
  auto c = PublicContainer(11, TestSessionKey(), {}, {Key(kT1), Key(kT2), Key(kT3)}, 2);
  dialogs.ExpectKeyDialog(Trustee(kT1, 0));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000071");
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  // Differs from "Trustee Two" only in case.
  dialogs.ExpectKeyDialog(Pick(kT2, DecryptMode::Trustee, 1, "trustee two"));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000072");
  ui.ExpectError("At least 1 trustee password was incorrect");
  ExpectFailure(Recover(*c), ErrorCode::WrongKey, *c);
}

TEST_F(SessionKeyRecoveryTest, CancelInTheSecondRoundLosesTheSharesForTheNextAttempt) {
  const SessionKey key = TestSessionKey();
  auto c = PublicContainer(11, key, {}, {Key(kT1), Key(kT2), Key(kT3)}, 2);
  dialogs.ExpectKeyDialog(Trustee(kT1, 0));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000071");
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  dialogs.ExpectKeyDialog(Trustee(kT2, 1));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000072", 3);
  // The first round ends as Cancelled after the second share, leaving no key.
  ExpectFailure(Recover(*c), ErrorCode::Cancelled, *c);

  // Trustee 1 again is a fresh share, not "already selected", and one share is not enough.
  dialogs.ExpectKeyDialog(Trustee(kT1, 0));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000071");
  ui.ExpectInformation("1 of 2 trustee shares required have been decrypted so far.");
  dialogs.ExpectKeyDialog(Trustee(kT3, 2));
  ui.ExpectBigNumProgress(kTrusteeCaption, "Public Key ID = -00000073");
  // Reuses the entries the fixture set for the first attempt. "1 of 2" again shows the earlier
  // shares did not carry over.
  const app::Status second = RecoverSessionKey(*c, dialog, ui, dialogs);
  ASSERT_TRUE(second.ok());
  ExpectCipherDecrypts(*c, key);
}

TEST_F(SessionKeyRecoveryTest, UnreachableThresholdIsRefusedBeforeAnyExponentiation) {
  for (const std::uint8_t threshold : {std::uint8_t{0}, std::uint8_t{4}}) {
    // A threshold of 0 or 4 out of 3 trustees can never be met, so the dialog refuses before any
    // share is decrypted and the user then cancels.
    auto c = PublicContainer(11, TestSessionKey(), {}, {Key(kT1), Key(kT2), Key(kT3)}, threshold);
    dialogs.ExpectKeyDialog([](DecryptKeyRequest& d) {
      EXPECT_FALSE(Press(d, kT1, DecryptMode::Trustee, 0, password(kT1)));
      return false;
    });
    ui.ExpectError("Trustee decryption is not possible: the threshold " + std::to_string(threshold) +
                   "/3 can never be reached.");
    ExpectFailure(Recover(*c), ErrorCode::Cancelled, *c);
  }
}

}  // namespace
}  // namespace tamrel::container
