// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli verify end to end on signatures made by the forge's signer: clear-signed and
// detached, from a file and standard input, with a matching key, another key, and tampering.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "forge/KeyForge.h"
#include "forge/Signer.h"

namespace tamrel::test {
namespace {

// Runs the CLI's verify command on files written by the test forge and checks its exit status,
// standard output and standard error. The fixture's Run puts 'verify' before the caller's
// arguments and '--keyring' with the fixture's ring after them, so each test passes only a source
// and options. Status 0 means authentic, 1 a failed check or key mismatch, and 2 bad input such as
// a missing document, no signature or a key absent from the ring.
const std::vector<std::string> kLetter = {"The shipment leaves on Monday.", "", "Sam"};

struct CliVerify : CliFixture {
  std::filesystem::path ring = root / "ring.tpk";

  // Other's record is in the ring so that choosing a key other than the signer's gives a mismatch,
  // not the unknown-key error tested last.
  CliVerify() { forge::WriteKeyRingFile(ring, {Signer().record, Other().record}); }

  // stdinText goes to the process's standard input; args is taken by value so the command and key
  // ring can be added to a copy.
  CliResult Run(std::vector<std::string> args, std::string stdinText = {}) const {
    args.insert(args.begin(), "verify");
    args.push_back("--keyring");
    args.push_back(ring.string());
    return CliFixture::Run(std::move(args), std::move(stdinText));
  }
};

TEST_F(CliVerify, ClearSignedMessageFromFileOrStandardInputIsAuthentic) {
  const std::string text = forge::JoinLines(forge::ClearSign(Signer(), kLetter, 1));
  WriteFileBytes(root / "letter.sig", text);
  // The same text is checked by path and as '-', with the text given as standard input both times,
  // so both runs see identical bytes.
  for (const std::string& source : {(root / "letter.sig").string(), std::string("-")}) {
    SCOPED_TRACE(source);
    // The key is written with a leading '-', the form the mismatch message prints for the signer;
    // other tests pass the digits alone.
    const CliResult r = Run({source, "--key=-005161E5"}, text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "VERIFIED: Signature is authentic.\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CliVerify, TamperedMessageIsInvalid) {
  std::vector<std::string> lines = forge::ClearSign(Signer(), kLetter, 2);
  // Only a body line changes after signing, so the failure has to come from the signature check,
  // not from parsing.
  for (std::string& line : lines)
    if (line == "The shipment leaves on Monday.") line = "The shipment leaves on Sunday.";
  WriteFileBytes(root / "letter.sig", forge::JoinLines(lines));
  const CliResult r = Run({(root / "letter.sig").string(), "--key=005161E5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ERROR: Signature is invalid.\n");
}

TEST_F(CliVerify, KeyOtherThanTheSignersIsAMismatch) {
  WriteFileBytes(root / "letter.sig", forge::JoinLines(forge::ClearSign(Signer(), kLetter, 3)));
  // 00000A1A is in the ring: the ring holds only two keys, and a key outside it gives the
  // different error checked last.
  const CliResult r = Run({(root / "letter.sig").string(), "--key=-00000A1A"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Public key mismatch.  Document was signed with key: -005161E5.\n");
}

TEST_F(CliVerify, DetachedSignatureChecksTheDocumentGiven) {
  const std::string document = "binary\0document\xff bytes" + std::string(5000, 'x');
  WriteFileBytes(root / "doc.bin", document);
  WriteFileBytes(root / "doc.sig", forge::JoinLines(forge::DetachedSignature(Signer(), document, 4)));
  const CliResult good =
      Run({(root / "doc.sig").string(), "--document", (root / "doc.bin").string(), "--key=005161E5"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "VERIFIED: Signature is authentic.\n");

  WriteFileBytes(root / "doc.bin", document + "!");
  const CliResult changed =
      Run({(root / "doc.sig").string(), "--document", (root / "doc.bin").string(), "--key=005161E5"});
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.err, "ERROR: Signature is invalid.\n");

  // Without --document there is nothing to check the signature against, so this is a usage error
  // with status 2, not a verdict.
  const CliResult noDocument = Run({(root / "doc.sig").string(), "--key=005161E5"});
  EXPECT_EQ(noDocument.status, 2);
  EXPECT_EQ(noDocument.err, "t3decrypt-cli: a detached signature needs --document FILE\n");
}

TEST_F(CliVerify, JsonGivesKindVerdictAndKeyForEachSignature) {
  const std::string document = "a detached document\n";
  WriteFileBytes(root / "doc.bin", document);
  WriteFileBytes(root / "doc.sig", forge::JoinLines(forge::DetachedSignature(Signer(), document, 5)));
  WriteFileBytes(root / "clear.sig", forge::JoinLines(forge::ClearSign(Signer(), kLetter, 6)));
  WriteFileBytes(root / "plain.txt", "nothing signed here\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string kind;  // signature kind; empty: none found
    std::string verdict;
    std::string error;
  };
  // The third case gives clear.sig as the document: the detached signature is found but covers
  // other bytes, so the verdict is invalid. A key mismatch gives no verdict at all, and plain text
  // gives neither signature nor verdict.
  const std::vector<Case> cases = {
      {{(root / "clear.sig").string(), "--key=005161E5"}, 0, "clear-signed", "authentic", ""},
      {{(root / "doc.sig").string(), "--document", (root / "doc.bin").string(), "--key=005161E5"},
       0,
       "detached",
       "authentic",
       ""},
      {{(root / "doc.sig").string(), "--document", (root / "clear.sig").string(), "--key=005161E5"},
       1,
       "detached",
       "invalid",
       "invalid-signature"},
      {{(root / "clear.sig").string(), "--key=00000A1A"}, 1, "clear-signed", "", "key-mismatch"},
      {{(root / "plain.txt").string(), "--key=005161E5"}, 2, "", "", "not-recognized"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    SCOPED_TRACE(args[0]);
    const CliResult r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    nlohmann::json j;
    // ASSERT ends the whole test, not just this case, when the output is not one JSON document.
    ASSERT_NO_THROW(j = nlohmann::json::parse(r.out)) << r.out;
    EXPECT_EQ(j["command"], "verify");
    EXPECT_EQ(j["status"], c.status);
    if (c.kind.empty()) {
      EXPECT_TRUE(j["signature"].is_null());
    } else {
      EXPECT_EQ(j["signature"]["kind"], c.kind);
      // Even in the key-mismatch case the signer is the real signer's key, not the key asked for.
      EXPECT_EQ(j["signature"]["signer"], "-005161E5");
    }
    if (c.verdict.empty()) {
      EXPECT_TRUE(j["verdict"].is_null());
    } else {
      EXPECT_EQ(j["verdict"], c.verdict);
    }
    if (c.error.empty()) {
      EXPECT_TRUE(j["error"].is_null()) << j.dump();
    } else {
      EXPECT_EQ(j["error"]["kind"], c.error) << j.dump();
    }
  }
}

TEST_F(CliVerify, TextWithoutSignatureOrKeyIsBadInput) {
  WriteFileBytes(root / "plain.txt", "nothing signed here\n");
  // A missing signature is reported on standard output with status 2, naming the file by its base
  // name; a key missing from the ring is also status 2, reported on standard error with the ring's
  // base name.
  const CliResult none = Run({(root / "plain.txt").string(), "--key=005161E5"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "No signature found in plain.txt.\n");
  const CliResult noKey = Run({(root / "plain.txt").string(), "--key=12345678"});
  EXPECT_EQ(noKey.status, 2);
  EXPECT_EQ(noKey.err, "t3decrypt-cli: key 12345678 is not in 'ring.tpk'\n");
}

}  // namespace
}  // namespace tamrel::test
