// SPDX-License-Identifier: GPL-3.0-or-later
// libtamrel's calls that take keys, through the C interface only: recipient unlock and trustee
// shares as statuses, key rings (facts, export and import), embedded signatures, and
// clear-signed texts and detached signatures, over keys and containers the forge makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CapiLastError.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "forge/Signer.h"
#include "support/TempDir.h"
#include "tamrel/tamrel.h"

namespace {

using tamrel::forge::ContainerOptions;
using tamrel::forge::ForgedKey;
using tamrel::test::TempDir;

// Real keys, forged once per program. Each password is the first name in lower case.
const ForgedKey& Rita() {
  // A function-local static, so the key is forged on the first call only and every later test
  // shares it. The ring lists it as -0000A11C with 512 bits and an expiry in 2099.
  static const ForgedKey key =
      tamrel::forge::ForgeKey("Rita Recipient <rita>", 0, 0x0000A11Cu, "rita", {2099, 1, 1}, 11);
  return key;
}
const ForgedKey& Tom() {
  // Tom is a trustee but not a recipient. The not_a_recipient case relies on that, and so does the
  // first share of the trustee test.
  static const ForgedKey key = tamrel::forge::ForgeKey("Tom Trustee <tom>", 0, 0x00000701u, "tom", {2099, 1, 1}, 12);
  return key;
}
const ForgedKey& Tess() {
  // Only this key takes 1 as its second argument. The ring reports it as +00000702 with 1024 bits,
  // while the other three show a minus sign and 512 bits.
  static const ForgedKey key = tamrel::forge::ForgeKey("Tess Trustee <tess>", 1, 0x00000702u, "tess", {2099, 1, 1}, 13);
  return key;
}
const ForgedKey& Ted() {
  // The expiry 2001-02-03 has passed, so the ring reports expired as 1. The trustee test shows
  // that such a key still decrypts its share.
  static const ForgedKey key = tamrel::forge::ForgeKey("Ted Trustee <ted>", 0, 0x00000703u, "ted", {2001, 2, 3}, 14);
  return key;
}

using tamrel::capitest::LastKind;
using tamrel::capitest::LastMessage;

// Every key above in one ring file, and its handle.
struct Ring {
  // Owns the directory that holds all.kr and the other files tests write next to it, such as
  // others.kr, copy.kr and the signed documents.
  TempDir dir;
  tamrel_keyring* ring = nullptr;
  Ring() {
    // The records are written in the order Rita, Tom, Tess, Ted, and the facts test reads indexes
    // 0, 2 and 3 by that order. Error messages name the ring by its file name, all.kr.
    tamrel::forge::WriteKeyRingFile(dir / "all.kr", {Rita().record, Tom().record, Tess().record, Ted().record});
    EXPECT_EQ(tamrel_keyring_open(&ring, (dir / "all.kr").c_str()), TAMREL_OK) << LastMessage();
  }
  // Runs when a test's Ring leaves scope, after the containers and signatures that used the handle
  // have been freed.
  ~Ring() { tamrel_keyring_free(ring); }
};

// The only entry of the public-key box. Every unlock is judged by reading entry 0 back and
// comparing it with this text.
const std::string kContent = "for the recipient's and the trustees' eyes only\n";

// A public-key container for Rita, with Tom, Tess and Ted as trustees, two of them needed.
tamrel_container* OpenPublicBox(bool headersEncrypted = false) {
  // Format code 10 with one recipient and three trustees at threshold 2, so any two trustee shares
  // unlock it. When headersEncrypted is set, the entry listing stays empty until an unlock.
  ContainerOptions o;
  o.formatCode = 10;
  o.recipients = {Rita().record};
  o.trustees = {Tom().record, Tess().record, Ted().record};
  o.threshold = 2;
  o.headersEncrypted = headersEncrypted;
  tamrel::forge::ForgeFile f;
  f.longName = "memo.txt";
  f.content.assign(kContent.begin(), kContent.end());
  o.files = {f};
  const std::vector<std::uint8_t> bytes = tamrel::forge::ForgeContainer(o).binary;
  tamrel_container* c = nullptr;
  // EXPECT rather than ASSERT, because this helper returns a value. Callers check that the handle
  // is not null themselves.
  EXPECT_EQ(tamrel_container_open_memory(&c, bytes.data(), bytes.size(), "memo.tmr"), TAMREL_OK) << LastMessage();
  return c;
}

// Reads an entry whole in 100-byte reads. A failed open becomes a text that can never equal
// kContent, so the comparison fails and shows the library's message.
std::string ReadEntry(tamrel_container* c, std::size_t index) {
  tamrel_reader* r = nullptr;
  if (tamrel_reader_open(&r, c, index) != TAMREL_OK) return "(no reader: " + LastMessage() + ")";
  std::string out;
  char buffer[100];
  std::size_t got = 0;
  while (tamrel_reader_read(r, buffer, sizeof buffer, &got) == TAMREL_OK && got > 0) out.append(buffer, got);
  tamrel_reader_free(r);
  return out;
}

// Info is reset from TAMREL_CONTAINER_INFO_INIT on each call. unlocked becomes 1 after a
// recipient, trustee or password unlock.
bool Unlocked(const tamrel_container* c) {
  tamrel_container_info info = TAMREL_CONTAINER_INFO_INIT;
  EXPECT_EQ(tamrel_container_get_info(c, &info), TAMREL_OK);
  return info.unlocked == 1;
}

TEST(CapiRecipient, UnlocksWithTheRecipientsKeyOrSaysWhyNot) {
  struct Case {
    const char* name;
    const char* keyId;
    const char* password;
    bool ownRing;  // else a ring without Rita's key
    int status;
    const char* kind;
    const char* message;
  };
  // Key IDs are taken with or without the sign and in either case: 0000a11c is reported back as
  // -0000A11C. A text that isn't such an ID is a usage error, and so is an empty password. The
  // unknown-key message names the ring that was searched.
  const Case cases[] = {
      {"wrong_password", "-0000A11C", "rito", true, TAMREL_ERROR_WRONG_PASSWORD, "wrong-password",
       "Password is incorrect"},
      {"not_a_recipient", "-00000701", "tom", true, TAMREL_ERROR_KEY_MISMATCH, "key-mismatch",
       "key -00000701 is not a recipient of this container"},
      {"key_not_in_ring", "0000a11c", "rita", false, TAMREL_ERROR_UNKNOWN_KEY, "unknown-key",
       "key -0000A11C is not in others.kr"},
      {"no_key_id", "rita", "rita", true, TAMREL_ERROR_USAGE, "usage",
       "not a key ID (\"+0000002F\" or eight hexadecimal digits)"},
      {"empty_password", "-0000A11C", "", true, TAMREL_ERROR_USAGE, "usage", "no password"},
      {"digits_only", "0000A11C", "rita", true, TAMREL_OK, "", ""},
  };
  Ring all;
  // others.kr holds only Tom's key, so Rita's ID cannot be found there whatever its spelling.
  tamrel::forge::WriteKeyRingFile(all.dir / "others.kr", {Tom().record});
  tamrel_keyring* others = nullptr;
  ASSERT_EQ(tamrel_keyring_open(&others, (all.dir / "others.kr").c_str()), TAMREL_OK);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh container for each case, so no earlier case can leave it unlocked. Its headers are
    // encrypted, so reading entry 0 also proves that the listing was decrypted.
    tamrel_container* c = OpenPublicBox(true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tamrel_container_unlock_recipient(c, k.ownRing ? all.ring : others, k.keyId, k.password), k.status);
    if (k.status != TAMREL_OK) {
      EXPECT_EQ(LastKind(), k.kind);
      EXPECT_EQ(LastMessage(), k.message);
      // After each failure the container is still locked, and the same handle then takes the right
      // key. A failed unlock leaves nothing behind that blocks a retry.
      EXPECT_FALSE(Unlocked(c));
      // The same container opens to the right key afterwards.
      EXPECT_EQ(tamrel_container_unlock_recipient(c, all.ring, "-0000A11C", "rita"), TAMREL_OK) << LastMessage();
    }
    // Reached by every case: directly for digits_only, and after the retry for the failing ones.
    EXPECT_TRUE(Unlocked(c));
    EXPECT_EQ(ReadEntry(c, 0), kContent);  // encrypted headers were listed on the way
    tamrel_container_free(c);
  }
  tamrel_keyring_free(others);

  // A password container takes no key.
  ContainerOptions o;
  // A default ContainerOptions with one empty file. As the message below shows, this is a password
  // container, so unlock_recipient refuses it as a usage error without looking at the ring.
  o.files = {tamrel::forge::ForgeFile{}};
  const std::vector<std::uint8_t> bytes = tamrel::forge::ForgeContainer(o).binary;
  tamrel_container* c = nullptr;
  ASSERT_EQ(tamrel_container_open_memory(&c, bytes.data(), bytes.size(), nullptr), TAMREL_OK);
  EXPECT_EQ(tamrel_container_unlock_recipient(c, all.ring, "-0000A11C", "rita"), TAMREL_ERROR_USAGE);
  EXPECT_EQ(LastMessage(), "a private-key container is unlocked with its password");
  tamrel_container_free(c);
}

TEST(CapiTrustees, SharesAreCountedUntilTheThresholdUnlocks) {
  Ring all;
  tamrel_container* c = OpenPublicBox(true);
  ASSERT_NE(c, nullptr);
  // Starts at a value that no call should produce, so each check proves that the count was
  // written.
  std::size_t held = 99;

  // A wrong password shows only when the shares are combined; the round then starts afresh.
  ASSERT_EQ(tamrel_container_add_trustee_share(c, all.ring, "-00000701", "tom", &held), TAMREL_OK) << LastMessage();
  // The share is decrypted and held. The container stays locked until the count reaches the
  // threshold of 2.
  EXPECT_EQ(held, 1u);
  tamrel_container_info info = TAMREL_CONTAINER_INFO_INIT;
  ASSERT_EQ(tamrel_container_get_info(c, &info), TAMREL_OK);
  EXPECT_EQ(info.trustee_shares, 1u);
  EXPECT_EQ(info.threshold, 2);
  EXPECT_EQ(info.unlocked, 0);
  // Offering the same key twice is a usage error, and the count of held shares stays at 1.
  EXPECT_EQ(tamrel_container_add_trustee_share(c, all.ring, "-00000701", "tom", &held), TAMREL_ERROR_USAGE);
  EXPECT_EQ(LastMessage(), "Trustee key -00000701 was already selected.");
  EXPECT_EQ(held, 1u);
  // A recipient key is not a trustee key, even with its right password.
  EXPECT_EQ(tamrel_container_add_trustee_share(c, all.ring, "-0000A11C", "rita", &held), TAMREL_ERROR_KEY_MISMATCH);
  EXPECT_EQ(LastMessage(), "key -0000A11C is not a trustee of this container");
  // With Tom's share held, Tess's share reaches the threshold, and only then are the shares
  // combined. Her wrong password fails the combination, and held drops from 1 to 0: Tom's share is
  // dropped as well.
  EXPECT_EQ(tamrel_container_add_trustee_share(c, all.ring, "+00000702", "not tess", &held),
            TAMREL_ERROR_WRONG_PASSWORD);
  EXPECT_EQ(LastMessage(), "At least 1 trustee password was incorrect");
  EXPECT_EQ(held, 0u);
  EXPECT_FALSE(Unlocked(c));

  // Any two of the three; an expired key still decrypts its share.
  ASSERT_EQ(tamrel_container_add_trustee_share(c, all.ring, "-00000703", "ted", &held), TAMREL_OK) << LastMessage();
  EXPECT_EQ(held, 1u);
  // The second share meets the threshold of 2, the shares are combined and the container unlocks.
  // held returns to 0 because no round is open.
  ASSERT_EQ(tamrel_container_add_trustee_share(c, all.ring, "+00000702", "tess", &held), TAMREL_OK) << LastMessage();
  EXPECT_EQ(held, 0u);
  EXPECT_TRUE(Unlocked(c));
  EXPECT_EQ(ReadEntry(c, 0), kContent);
  // Unlocked stays unlocked.
  EXPECT_EQ(tamrel_container_add_trustee_share(c, all.ring, "-00000701", "tom", &held), TAMREL_OK);
  tamrel_container_free(c);
}

// The key text blocks of one ring, imported into a new one, give the same keys, and the keys
// still unlock what they unlocked.
TEST(CapiKeyRing, FactsExportAndImportGiveTheSameKeys) {
  // The facts, the export and the import all run against the same four-key ring.
  Ring all;
  std::size_t count = 0;
  ASSERT_EQ(tamrel_keyring_count(all.ring, &count), TAMREL_OK);
  ASSERT_EQ(count, 4u);
  struct Fact {
    std::string keyId, userName;
    int bits, year, month, day, expired;
    // A defaulted == compares every field, so facts read from two rings can be compared whole.
    bool operator==(const Fact&) const = default;
  };
  // Reads n key infos by index. Each info starts from TAMREL_KEY_INFO_INIT, and the C strings are
  // copied into std::string before the next call.
  const auto facts = [](tamrel_keyring* ring, std::size_t n) {
    std::vector<Fact> out;
    for (std::size_t i = 0; i < n; ++i) {
      tamrel_key_info k = TAMREL_KEY_INFO_INIT;
      EXPECT_EQ(tamrel_keyring_key(ring, i, &k), TAMREL_OK);
      out.push_back({k.key_id, k.user_name, k.bits, k.expiry_year, k.expiry_month, k.expiry_day, k.expired});
    }
    return out;
  };
  const std::vector<Fact> before = facts(all.ring, count);
  EXPECT_EQ(before[0], (Fact{"-0000A11C", "Rita Recipient <rita>", 512, 2099, 1, 1, 0}));
  EXPECT_EQ(before[2], (Fact{"+00000702", "Tess Trustee <tess>", 1024, 2099, 1, 1, 0}));
  // Only Ted's key, expiring in 2001, is reported as expired. The others expire in 2099.
  EXPECT_EQ(before[3], (Fact{"-00000703", "Ted Trustee <ted>", 512, 2001, 2, 3, 1}));
  tamrel_key_info beyond = TAMREL_KEY_INFO_INIT;
  // Index 4 equals the count of 4, so it lies one past the last key and is a usage error.
  EXPECT_EQ(tamrel_keyring_key(all.ring, 4, &beyond), TAMREL_ERROR_USAGE);

  const char* one = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(tamrel_keyring_export(all.ring, "+00000702", &one, &size), TAMREL_OK) << LastMessage();
  const std::string tess(one, size);           // the text lives until the ring's next export
  EXPECT_EQ(tess.find("Begin TmrKey30"), 1u);  // after the empty line
  // An unknown key ID fails, names the ring file and sets the text pointer back to null.
  EXPECT_EQ(tamrel_keyring_export(all.ring, "-12345678", &one, &size), TAMREL_ERROR_UNKNOWN_KEY);
  EXPECT_EQ(LastMessage(), "key -12345678 is not in all.kr");
  EXPECT_EQ(one, nullptr);
  const char* text = nullptr;
  // A null key ID exports every key of the ring as consecutive text blocks. This overwrites the
  // earlier export, which tess has already copied.
  ASSERT_EQ(tamrel_keyring_export(all.ring, nullptr, &text, &size), TAMREL_OK) << LastMessage();
  const std::string blocks(text, size);

  tamrel_keyring* copy = nullptr;
  // Flags 0 create a new, empty ring file. The same call fails further down once the file exists.
  ASSERT_EQ(tamrel_keyring_create(&copy, (all.dir / "copy.kr").c_str(), 0), TAMREL_OK) << LastMessage();
  ASSERT_EQ(tamrel_keyring_count(copy, &count), TAMREL_OK);
  EXPECT_EQ(count, 0u);
  std::size_t added = 0;
  std::size_t refused = 0;
  // One more block with a changed digit refuses that one only.
  std::string damaged = tess;
  // If the middle character is 'A' it becomes 'B', otherwise it becomes 'A', so the block always
  // differs from the exported one.
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  // The four good blocks followed by one damaged copy of Tess's block. The import still returns OK
  // and only counts the refusal.
  const std::string imported = blocks + damaged;
  ASSERT_EQ(tamrel_keyring_import(copy, imported.data(), imported.size(), &added, &refused), TAMREL_OK)
      << LastMessage();
  EXPECT_EQ(added, 4u);
  EXPECT_EQ(refused, 1u);
  ASSERT_EQ(tamrel_keyring_count(copy, &count), TAMREL_OK);
  ASSERT_EQ(count, 4u);
  // The import keeps the ring in name order: the same keys, in another order.
  const auto byKeyId = [](std::vector<Fact> keys) {
    // Key IDs are unique in this ring, so sorting by them brings both lists into one order.
    std::sort(keys.begin(), keys.end(), [](const Fact& x, const Fact& y) { return x.keyId < y.keyId; });
    return keys;
  };
  EXPECT_EQ(byKeyId(facts(copy, count)), byKeyId(before));

  // Headers are not encrypted here. The unlock proves that the imported private key and its
  // password still work.
  tamrel_container* c = OpenPublicBox();
  EXPECT_EQ(tamrel_container_unlock_recipient(c, copy, "-0000A11C", "rita"), TAMREL_OK) << LastMessage();
  tamrel_container_free(c);

  tamrel_keyring* again = nullptr;
  // Creating over an existing file fails with EXISTS and leaves the handle null.
  EXPECT_EQ(tamrel_keyring_create(&again, (all.dir / "copy.kr").c_str(), 0), TAMREL_ERROR_EXISTS);
  EXPECT_EQ(again, nullptr);
  // TAMREL_KEYRING_REPLACE creates an empty ring over the existing file. The count of 0 below
  // shows that the imported keys are gone.
  EXPECT_EQ(tamrel_keyring_create(&again, (all.dir / "copy.kr").c_str(), TAMREL_KEYRING_REPLACE), TAMREL_OK);
  ASSERT_EQ(tamrel_keyring_count(again, &count), TAMREL_OK);
  EXPECT_EQ(count, 0u);
  tamrel_keyring_free(again);
  tamrel_keyring_free(copy);
}

TEST(CapiKeyRing, WhatIsNoKeyRingIsAStatus) {
  TempDir dir;
  tamrel::test::WriteFileBytes(dir / "notes.txt", "just some text");
  // A file that starts with the text TMRKR30 followed by 1000 filler bytes. As checked below, it
  // opens as a ring that holds one damaged key.
  tamrel::test::WriteFileBytes(dir / "cut.kr", std::string("TMRKR30") + std::string(1000, 'x'));
  const struct {
    std::string name;
    int status;
    const char* message;
  } cases[] = {
      {"missing.kr", TAMREL_ERROR_IO, "Error opening missing.kr"},
      {"notes.txt", TAMREL_ERROR_UNSUPPORTED_FORMAT, "Unrecognized format in notes.txt"},
      {"pipe.kr", TAMREL_ERROR_IO, "Error opening pipe.kr: not a regular file"},  // nobody writes to it
  };
  // The FIFO is created before the loop. Its case expects a refusal as "not a regular file" rather
  // than a wait for data that never comes.
  ASSERT_EQ(::mkfifo((dir / "pipe.kr").c_str(), 0600), 0);
  for (const auto& k : cases) {
    tamrel_keyring* ring = nullptr;
    EXPECT_EQ(tamrel_keyring_open(&ring, (dir / k.name).c_str()), k.status) << k.name;
    // Every failed open leaves the handle null.
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(LastMessage(), k.message);
  }
  // A partial record is no key; a whole one with garbage is a damaged key, not a crash.
  tamrel_keyring* ring = nullptr;
  ASSERT_EQ(tamrel_keyring_open(&ring, (dir / "cut.kr").c_str()), TAMREL_OK);
  std::size_t count = 0;
  ASSERT_EQ(tamrel_keyring_count(ring, &count), TAMREL_OK);
  EXPECT_EQ(count, 1u);
  tamrel_key_info k = TAMREL_KEY_INFO_INIT;
  ASSERT_EQ(tamrel_keyring_key(ring, 0, &k), TAMREL_OK);
  EXPECT_EQ(k.bits, 0);
  // A damaged key still gets an entry. Its ID starts with '?' and it reports 0 bits.
  EXPECT_EQ(std::string(k.key_id).front(), '?');
  tamrel_container* c = OpenPublicBox();
  // The damaged entry is not taken for Rita's key, so the unlock fails as an unknown key rather
  // than crashing.
  EXPECT_NE(tamrel_container_unlock_recipient(c, ring, "-0000A11C", "rita"), TAMREL_OK);
  EXPECT_EQ(LastKind(), "unknown-key");
  tamrel_container_free(c);
  tamrel_keyring_free(ring);
}

TEST(CapiSignature, EmbeddedSignatureVerdictAfterTestingEveryEntry) {
  Ring all;
  const std::string a = "first entry\n";
  const std::string b = "second entry\n";
  // signedText is what Rita signs. Only a + b matches the two entries in order, so the invalid
  // case signs a text the container doesn't hold.
  struct Case {
    const char* name;
    std::string signedText;
    int status;
    int verdict;
    const char* message;
  } cases[] = {
      {"authentic", a + b, TAMREL_OK, TAMREL_VERDICT_AUTHENTIC, ""},
      {"invalid", a + "other\n", TAMREL_ERROR_INVALID_SIGNATURE, TAMREL_VERDICT_INVALID,
       "ERROR: Signature is invalid."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ContainerOptions o;
    o.formatCode = 8;
    tamrel::forge::ForgeFile fa, fb;
    fa.longName = "a.txt";
    fa.content.assign(a.begin(), a.end());
    fb.longName = "b.txt";
    fb.content.assign(b.begin(), b.end());
    o.files = {fa, fb};
    const tamrel::forge::SignaturePair pair = tamrel::forge::SignBytes(Rita(), k.signedText, 5);
    // The embedded signature names Rita's key ID, which the container reports before any unlock.
    o.signature = tamrel::forge::ForgeSignature{0, 0x0000A11Cu, pair.r, pair.s};
    const std::vector<std::uint8_t> bytes = tamrel::forge::ForgeContainer(o).binary;
    tamrel_container* c = nullptr;
    ASSERT_EQ(tamrel_container_open_memory(&c, bytes.data(), bytes.size(), nullptr), TAMREL_OK);
    tamrel_container_info info = TAMREL_CONTAINER_INFO_INIT;
    ASSERT_EQ(tamrel_container_get_info(c, &info), TAMREL_OK);
    EXPECT_STREQ(info.signer_key_id, "-0000A11C");
    int verdict = -1;
    // Verifying needs the plaintext of every entry, so a locked container is refused. The verdict
    // is still written, as NONE.
    EXPECT_EQ(tamrel_container_verify_signature(c, all.ring, &verdict), TAMREL_ERROR_LOCKED);
    EXPECT_EQ(verdict, TAMREL_VERDICT_NONE);
    // This container sets no password, yet "secret" unlocks it, just as Box's password does in the
    // other test file.
    ASSERT_EQ(tamrel_container_unlock_password(c, "secret"), TAMREL_OK);
    // The verdict is written alongside the status: AUTHENTIC with OK, INVALID with
    // TAMREL_ERROR_INVALID_SIGNATURE.
    EXPECT_EQ(tamrel_container_verify_signature(c, all.ring, &verdict), k.status) << LastMessage();
    EXPECT_EQ(verdict, k.verdict);
    if (k.status != TAMREL_OK) {
      EXPECT_EQ(LastMessage(), k.message);
    }
    // Single entries are still tested alone, without a question about the signature.
    EXPECT_EQ(tamrel_container_test(c, 1), TAMREL_OK);
    tamrel_container_free(c);
  }
}

TEST(CapiSignature, ClearSignedAndDetachedVerdicts) {
  Ring all;
  // CRLF line ends. other.txt differs from it by a single trailing '!', which is enough to make
  // the detached signature invalid.
  const std::string document = "the signed document\r\nin two lines\r\n";
  tamrel::test::WriteFileBytes(all.dir / "doc.txt", document);
  tamrel::test::WriteFileBytes(all.dir / "other.txt", document + "!");
  const std::string clear = tamrel::forge::JoinLines(tamrel::forge::ClearSign(Rita(), {"a letter", "of two lines"}, 3));
  std::string forged = clear;
  // Replaces the eight characters "a letter" with "a lettor" inside the signed text, leaving the
  // signature block unchanged.
  forged.replace(forged.find("a letter"), 8, "a lettor");
  const std::string detached = tamrel::forge::JoinLines(tamrel::forge::DetachedSignature(Tess(), document, 4));

  // keyId, when given, names the key to verify with, and it must be the signer's key or
  // verification is a mismatch. document is a file name in the ring's directory, needed only for
  // detached signatures. A null document there is a usage error.
  struct Case {
    const char* name;
    std::string text;
    const char* keyId;
    const char* document;
    int kind;
    const char* signer;
    int status;
    int verdict;
    const char* message;
  } cases[] = {
      {"clear_signed", clear, nullptr, nullptr, TAMREL_SIGNATURE_CLEAR_SIGNED, "-0000A11C", TAMREL_OK,
       TAMREL_VERDICT_AUTHENTIC, ""},
      {"clear_signed_changed", forged, nullptr, nullptr, TAMREL_SIGNATURE_CLEAR_SIGNED, "-0000A11C",
       TAMREL_ERROR_INVALID_SIGNATURE, TAMREL_VERDICT_INVALID, "ERROR: Signature is invalid."},
      {"detached", detached, nullptr, "doc.txt", TAMREL_SIGNATURE_DETACHED, "+00000702", TAMREL_OK,
       TAMREL_VERDICT_AUTHENTIC, ""},
      {"detached_other_document", detached, "+00000702", "other.txt", TAMREL_SIGNATURE_DETACHED, "+00000702",
       TAMREL_ERROR_INVALID_SIGNATURE, TAMREL_VERDICT_INVALID, "ERROR: Signature is invalid."},
      {"detached_without_document", detached, nullptr, nullptr, TAMREL_SIGNATURE_DETACHED, "+00000702",
       TAMREL_ERROR_USAGE, TAMREL_VERDICT_NONE, "a detached signature needs its signed document"},
      {"another_key", clear, "-00000701", nullptr, TAMREL_SIGNATURE_CLEAR_SIGNED, "-0000A11C",
       TAMREL_ERROR_KEY_MISMATCH, TAMREL_VERDICT_NONE,
       "Public key mismatch.  Document\nwas signed with key: -0000A11C."},
      {"key_not_in_ring", clear, "-0BADBAD0", nullptr, TAMREL_SIGNATURE_CLEAR_SIGNED, "-0000A11C",
       TAMREL_ERROR_UNKNOWN_KEY, TAMREL_VERDICT_NONE, "key -0BADBAD0 is not in all.kr"},
      {"missing_document", detached, nullptr, "gone.txt", TAMREL_SIGNATURE_DETACHED, "+00000702", TAMREL_ERROR_IO,
       TAMREL_VERDICT_NONE, "Error opening gone.txt"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // From memory, and from a file of the same text.
    tamrel::test::WriteFileBytes(all.dir / "sig.asc", k.text);
    // Both ways carry the display name sig.asc: the memory open is given it, and the path open
    // takes it from the file name.
    for (const bool fromFile : {false, true}) {
      tamrel_signature* s = nullptr;
      ASSERT_EQ(fromFile ? tamrel_signature_open(&s, (all.dir / "sig.asc").c_str())
                         : tamrel_signature_open_memory(&s, k.text.data(), k.text.size(), "sig.asc"),
                TAMREL_OK)
          << LastMessage();
      tamrel_signature_info info = TAMREL_SIGNATURE_INFO_INIT;
      ASSERT_EQ(tamrel_signature_get_info(s, &info), TAMREL_OK);
      EXPECT_EQ(info.kind, k.kind);
      EXPECT_STREQ(info.signer_key_id, k.signer);
      EXPECT_STREQ(info.display_name, "sig.asc");
      int verdict = -1;
      // The path string outlives the verify call, so its c_str pointer stays valid during the
      // call.
      const std::string documentPath = k.document ? (all.dir / k.document).string() : std::string();
      EXPECT_EQ(tamrel_signature_verify(s, all.ring, k.keyId, k.document ? documentPath.c_str() : nullptr, &verdict),
                k.status)
          << LastMessage();
      EXPECT_EQ(verdict, k.verdict);
      if (k.status != TAMREL_OK) {
        EXPECT_EQ(LastMessage(), k.message);
      }
      tamrel_signature_free(s);
    }
  }

  // A named pipe is read once, at opening.
  ASSERT_EQ(::mkfifo((all.dir / "sig.pipe").c_str(), 0600), 0);
  // Opening a FIFO for writing waits until a reader opens it, so the writer must run on its own
  // thread while the signature open reads.
  std::thread writer([&] { tamrel::test::WriteFileBytes(all.dir / "sig.pipe", clear); });
  tamrel_signature* piped = nullptr;
  const int opened = tamrel_signature_open(&piped, (all.dir / "sig.pipe").c_str());
  // Joined only after the open has returned, so the whole text has been written and the pipe
  // closed before the checks.
  writer.join();
  ASSERT_EQ(opened, TAMREL_OK) << LastMessage();
  EXPECT_EQ(tamrel_signature_verify(piped, all.ring, nullptr, nullptr, nullptr), TAMREL_OK) << LastMessage();
  // A second verify still succeeds, so the text was kept at opening, because the pipe can't be
  // read again. A null verdict pointer is accepted.
  EXPECT_EQ(tamrel_signature_verify(piped, all.ring, nullptr, nullptr, nullptr), TAMREL_OK) << LastMessage();
  tamrel_signature_free(piped);

  tamrel_signature* none = nullptr;
  const std::string plain = "no signature here\n";
  // Text without any signature block is NOT_RECOGNIZED, and the message names the display name
  // given.
  EXPECT_EQ(tamrel_signature_open_memory(&none, plain.data(), plain.size(), "plain.txt"), TAMREL_ERROR_NOT_RECOGNIZED);
  EXPECT_EQ(LastMessage(), "No signature found in plain.txt.");
  EXPECT_EQ(none, nullptr);
}

}  // namespace
