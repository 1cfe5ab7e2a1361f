// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli end to end on public-key containers: recipient decryption with the key chosen
// by option, by the key ring or by the settings, trustee decryption with one password per
// trustee, and the key checks' exit statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "TempDir.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"

namespace tamrel::test {
namespace {

using forge::ContainerOptions;

// Builds the four test keys once, on first call, and hands out the same objects to every test; Ann
// (0A11CE00) is the recipient, and Tom, Tia and Ted (00000701 to 00000703) are trustees, each with
// the password "<name>'s pw" that the tests send on the password file.
const forge::ForgedKey& Key(int which) {
  static const forge::ForgedKey keys[] = {
      forge::ForgeKey("Ann Lee <alee>", 0, 0x0A11CE00u, "ann's pw", {2099, 1, 1}, 21),
      forge::ForgeKey("Tom Trustee <tom>", 0, 0x00000701u, "tom's pw", {2099, 1, 1}, 22),
      forge::ForgeKey("Tia Trustee <tia>", 0, 0x00000702u, "tia's pw", {2099, 1, 1}, 23),
      forge::ForgeKey("Ted Trustee <ted>", 0, 0x00000703u, "ted's pw", {2099, 1, 1}, 24),
  };
  // which is not range-checked: it must be one of kAnn, kTom, kTia, kTed (0 to 3).
  return keys[which];
}
// The order must follow the array in Key, since these values index it.
enum { kAnn, kTom, kTia, kTed };

struct CliPublicKey : CliFixture {
  const std::string letter = "Dear Ann,\nthe plans are in the usual place.\n";

  // Writes a key ring holding only the chosen keys, in the order given, so a test decides which
  // recipient or trustee the tool can find; the same name again overwrites the file.
  std::filesystem::path Ring(const std::vector<int>& which, const std::string& name = "ring.tpk") const {
    std::vector<keys::TPubKeyRecord> records;
    for (int k : which) records.push_back(Key(k).record);
    forge::WriteKeyRingFile(root / name, records);
    return root / name;
  }

  // Forges a public-key container (format code 11) holding one file, letter.txt, with the letter
  // as its content; recipients and trustees are added in the order given, and threshold is how
  // many trustee shares decryption needs (0 when there are no trustees).
  std::filesystem::path Box(const std::vector<int>& recipients, const std::vector<int>& trustees = {},
                            std::uint8_t threshold = 0, bool headersEncrypted = false) const {
    ContainerOptions o;
    o.formatCode = 11;
    o.headersEncrypted = headersEncrypted;
    for (int k : recipients) o.recipients.push_back(Key(k).record);
    for (int k : trustees) o.trustees.push_back(Key(k).record);
    o.threshold = threshold;
    forge::ForgeFile f;
    f.longName = "letter.txt";
    f.shortName = "LETTER.TXT";
    f.content.assign(letter.begin(), letter.end());
    o.files = {f};
    // Always box.tmr in root: each call replaces the box made before it.
    forge::WriteBinaryFile(root / "box.tmr", forge::ForgeContainer(o));
    return root / "box.tmr";
  }

  // The passwords go to pw.txt, one per line, and --password-file is added after the caller's
  // arguments; the line order is the order in which the tool asks.
  CliResult Run(std::vector<std::string> args, const std::string& passwords) const {
    WriteFileBytes(root / "pw.txt", passwords);
    args.push_back("--password-file");
    args.push_back((root / "pw.txt").string());
    return CliFixture::Run(std::move(args));
  }
};

// Tom's entry comes first, but only Ann's key is in the ring, so without --key the tool must pick
// Ann's entry for her password to work; the file is written to the work directory.
TEST_F(CliPublicKey, RecipientDefaultsToTheEntryWhoseKeyIsInTheRing) {
  const auto box = Box({kTom, kAnn});
  const CliResult r = Run({"decrypt", box.string(), "--keyring", Ring({kAnn}).string()}, "ann's pw\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 file decrypted.\n");
  EXPECT_EQ(ReadFileBytes(work / "letter.txt"), letter);
}

// A key id is accepted with or without its leading '-', and either spelling selects Tom's entry
// even though Ann's comes first.
TEST_F(CliPublicKey, RecipientChosenByKeyIdInEitherSpelling) {
  const auto box = Box({kAnn, kTom});
  const auto ring = Ring({kAnn, kTom});
  for (const std::string& key : {std::string("--key=-00000701"), std::string("--key=00000701")}) {
    SCOPED_TRACE(key);
    const CliResult r = Run({"test", box.string(), "--keyring", ring.string(), key}, "tom's pw\n");
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

TEST_F(CliPublicKey, RecipientKeyAndRingComeFromTheSettings) {
  const auto box = Box({kTom, kAnn}, {}, 0, true);
  const auto ring = Ring({kAnn, kTom});
  // No --keyring or --key is given: the settings file supplies both, choosing Ann although Tom is
  // listed first in the box.
  WriteFileBytes(root / "t.ini", "[Tamrel Options]\nDefaultKeyRing=" + ring.string() + "\nDefaultKeyID=-0A11CE00\n");
  // Encrypted headers: even the listing needs the session key.
  const CliResult r = Run({"list", box.string(), "--settings", (root / "t.ini").string()}, "ann's pw\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("1 file in box.tmr\n160-bit Blowfish\nBinary format\nPublic Key\nNot signed\n"))
      << r.out;
}

// Status 1 means the key check failed, as opposed to status 2 for bad input; in both cases nothing
// is decrypted.
TEST_F(CliPublicKey, KeyChecksFailWithStatusOne) {
  const auto box = Box({kAnn});
  const auto ring = Ring({kAnn, kTed});
  struct Case {
    std::vector<std::string> args;
    std::string password;
    std::string err;
  };
  // First case: Ann is chosen by default and the password is wrong. Second case: Ted is in the
  // ring but not among the box's recipients.
  const std::vector<Case> cases = {
      {{"--keyring", ring.string()}, "bob's pw\n", "Password is incorrect\n"},
      {{"--keyring", ring.string(), "--key=-00000703"},
       "ted's pw\n",
       "t3decrypt-cli: key -00000703 is not a recipient of this container\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args{"decrypt", box.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = Run(args, c.password);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(work / "letter.txt"));
  }
}

// Neither --keyring nor a DefaultKeyRing setting is given, so the tool stops before asking for a
// password, with status 2.
TEST_F(CliPublicKey, MissingKeyRingIsBadInput) {
  const auto box = Box({kAnn});
  const CliResult r = Run({"decrypt", box.string()}, "ann's pw\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: no key ring: use --keyring or set DefaultKeyRing\n");
}

// Two of the three trustees are needed. Password lines are taken in --trustee order, Ted's line
// then Tom's, and progress is printed after the first share.
TEST_F(CliPublicKey, TrusteesEachTakeTheirOwnPasswordLine) {
  const auto box = Box({kAnn}, {kTom, kTia, kTed}, 2);
  const auto ring = Ring({kTom, kTia, kTed});
  const CliResult r =
      Run({"decrypt", box.string(), "--keyring", ring.string(), "--trustee=-00000703", "--trustee=-00000701"},
          "ted's pw\ntom's pw\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 of 2 trustee shares required have been decrypted so far.\n1 file decrypted.\n");
  EXPECT_EQ(ReadFileBytes(work / "letter.txt"), letter);
}

// With --json the trustees' progress goes to standard error: standard output is one document.
TEST_F(CliPublicKey, TrusteeRunPrintsOneJsonDocument) {
  // The same box and ring as in the run without --json.
  const auto box = Box({kAnn}, {kTom, kTia, kTed}, 2);
  const auto ring = Ring({kTom, kTia, kTed});
  const CliResult r =
      Run({"decrypt", "--json", box.string(), "--keyring", ring.string(), "--trustee=-00000703", "--trustee=-00000701"},
          "ted's pw\ntom's pw\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "1 of 2 trustee shares required have been decrypted so far.\n1 file decrypted.\n");
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_TRUE(j["error"].is_null());
  const nlohmann::json& c = j["container"];
  EXPECT_EQ(c["keyForm"], "public");
  EXPECT_TRUE(c["caseSensitive"].is_null());
  EXPECT_EQ(c["recipients"], nlohmann::json::array({"-0A11CE00"}));
  // The trustees are listed in the order the box was built with (Tom, Tia, Ted), not in the
  // --trustee order.
  EXPECT_EQ(c["trustees"], nlohmann::json::array({"-00000701", "-00000702", "-00000703"}));
  EXPECT_EQ(c["threshold"], 2);
  ASSERT_EQ(j["files"].size(), 1u);
  EXPECT_EQ(j["files"][0]["status"], "ok");
  EXPECT_EQ(j["files"][0]["sink"], "file");
  EXPECT_EQ(j["files"][0]["output"], "letter.txt");
  EXPECT_EQ(ReadFileBytes(work / "letter.txt"), letter);

  // Tom is given Ted's password, so one of the two shares fails and the whole run fails with
  // status 1.
  const CliResult failed =
      Run({"decrypt", "--json", box.string(), "--keyring", ring.string(), "--trustee=-00000702", "--trustee=-00000701"},
          "tia's pw\nted's pw\n");
  EXPECT_EQ(failed.status, 1);
  const nlohmann::json f = nlohmann::json::parse(failed.out);
  EXPECT_EQ(f["status"], 1);
  EXPECT_EQ(f["error"]["kind"], "wrong-password");
  EXPECT_EQ(f["error"]["message"], "At least 1 trustee password was incorrect");
}

// Without --json the same failure goes to standard error as one line, and it does not say which
// trustee's password was wrong.
TEST_F(CliPublicKey, OneWrongTrusteePasswordFailsTheCheck) {
  const auto box = Box({kAnn}, {kTom, kTia, kTed}, 2);
  const auto ring = Ring({kTom, kTia, kTed});
  const CliResult r =
      Run({"decrypt", box.string(), "--keyring", ring.string(), "--trustee=-00000702", "--trustee=-00000701"},
          "tia's pw\nted's pw\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "At least 1 trustee password was incorrect\n");
}

// Two trustees are named but only one line is given: a shortage of input is status 2, not a wrong
// password.
TEST_F(CliPublicKey, TooFewTrusteePasswordsIsBadInput) {
  const auto box = Box({kAnn}, {kTom, kTia, kTed}, 2);
  const auto ring = Ring({kTom, kTia, kTed});
  const CliResult r =
      Run({"decrypt", box.string(), "--keyring", ring.string(), "--trustee=-00000702", "--trustee=-00000701"},
          "tia's pw\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: not enough passwords given: one line is needed for each password\n");
}

}  // namespace
}  // namespace tamrel::test
