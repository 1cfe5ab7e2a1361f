// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli on signed containers: the embedded signature verified after decrypting all
// files with the key of --verify-with, skipped with --no-verify, and its failures' statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "forge/ContainerForge.h"
#include "forge/KeyForge.h"
#include "forge/Signer.h"

namespace tamrel::test {
namespace {

// The ring holds the Signer and Other keys. pw.txt holds "pw" with a newline, while the
// container's password is "pw", and decryption with it succeeds.
struct CliSignedContainer : CliFixture {
  std::filesystem::path ring = root / "ring.tpk";
  const std::string first = "first file\n";
  const std::string second = "second file, longer than the first\n";

  CliSignedContainer() {
    forge::WriteKeyRingFile(ring, {Signer().record, Other().record});
    WriteFileBytes(root / "pw.txt", "pw\n");
  }

  // signedText: what the signature covers (all plaintext in file order for a good one).
  std::filesystem::path Box(const std::string& signedText) const {
    // Writes signed.tmr anew on each call, so a test that loops over cases reuses the one path.
    forge::ContainerOptions o;
    o.formatCode = 8;
    o.password = "pw";
    forge::ForgeFile a, b;
    a.longName = "a.txt";
    a.shortName = "A.TXT";
    a.content.assign(first.begin(), first.end());
    b.longName = "b.txt";
    b.shortName = "B.TXT";
    b.content.assign(second.begin(), second.end());
    o.files = {a, b};
    // Signs signedText, not the files, while the container names Signer's key ID 0x005161E5.
    // Passing text other than first + second therefore gives a signature that names the right key
    // but does not verify.
    const forge::SignaturePair pair = forge::SignBytes(Signer(), signedText, 9);
    o.signature = forge::ForgeSignature{0, 0x005161E5u, pair.r, pair.s};
    forge::WriteBinaryFile(root / "signed.tmr", forge::ForgeContainer(o));
    return root / "signed.tmr";
  }

  // Hides CliFixture::Run. Every call gets the container and the password file, followed by the
  // extra arguments.
  CliResult Run(const std::string& command, const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {command, (root / "signed.tmr").string(), "--password-file",
                                     (root / "pw.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return CliFixture::Run(std::move(args));
  }
};

TEST_F(CliSignedContainer, SignatureOverAllPlaintextIsVerifiedAfterDecrypting) {
  Box(first + second);
  const CliResult r = Run("decrypt", {"--verify-with", ring.string() + ":005161E5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 files decrypted.\nVERIFIED: Signature is authentic.\n");
  // Checks that the second file was written to the working directory, not only counted.
  EXPECT_EQ(ReadFileBytes(work / "b.txt"), second);
}

TEST_F(CliSignedContainer, VerificationFailuresAreCheckFailures) {
  struct Case {
    std::string signedText;
    std::string key;
    std::string err;
  };
  // The first case has the signature over other text, verified with the right key. The second has
  // the right text but selects Other's key, whose ID differs from the signer's. Both must end with
  // status 1.
  const std::vector<Case> cases = {
      {"other plaintext", "005161E5", "ERROR: Signature is invalid.\n"},
      {first + second, "00000A1A", "Selected key id does not match signer's key id.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    Box(c.signedText);
    const CliResult r = Run("test", {"--verify-with", ring.string() + ":" + c.key});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(CliSignedContainer, JsonGivesTheSignaturesVerdict) {
  struct Case {
    std::string signedText;
    int status;
    std::string verdict;
  };
  for (const Case& c : {Case{first + second, 0, "authentic"}, Case{"other plaintext", 1, "invalid"}}) {
    SCOPED_TRACE(c.verdict);
    Box(c.signedText);
    const CliResult r = Run("test", {"--json", "--verify-with", ring.string() + ":005161E5"});
    EXPECT_EQ(r.status, c.status) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["status"], c.status);
    EXPECT_EQ(j["container"]["signer"], "-005161E5");
    EXPECT_EQ(j["signature"]["verdict"], c.verdict);
    EXPECT_EQ(j["signature"]["keyId"], "-005161E5");
    EXPECT_EQ(j["signature"]["userId"], "Sam Signer <sam>");
    // Both files are decrypted even when the verdict is invalid, since verification comes after
    // decrypting.
    EXPECT_EQ(j["decrypted"], 2);
  }
}

TEST_F(CliSignedContainer, NoVerifySkipsTheSignatureAndNoKeyIsBadUsage) {
  Box("other plaintext");
  const CliResult skipped = Run("test", {"--no-verify"});
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_EQ(skipped.out, "2 files decrypted.\n");

  // The files are still checked, and the end says the signature was not.
  const CliResult noKey = Run("test", {});
  // Without --verify-with or --no-verify the status is 2. Standard error still says the files were
  // decrypted, and that the signature was not checked.
  EXPECT_EQ(noKey.status, 2);
  EXPECT_EQ(noKey.err,
            "t3decrypt-cli: no signer's key: use --verify-with RING:KEYID, set the default key, or give "
            "--no-verify\nThe signature was not verified: no signer's key was selected.\nThe files were decrypted "
            "without it.\n");
}

}  // namespace
}  // namespace tamrel::test
