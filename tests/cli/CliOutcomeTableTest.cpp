// SPDX-License-Identifier: GPL-3.0-or-later
// Every way a run can end, through the real tool: for list, test and decrypt, with and without
// --json, the exit status, the document's status and error kind, and each file's status. A
// status other than 0 always comes with the error that decided it, and damage found while
// listing counts for test and decrypt as it does for list.
#include <gtest/gtest.h>

#include <functional>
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

using forge::ContainerForm;
using forge::ContainerOptions;
using forge::ForgeFile;

// kTwo is 3000 bytes from PseudoRandomText and is stored with method 0, so cutting it leaves part
// of its data behind.
const std::string kOne = "The first file, compressed.\n";
const std::string kTwo = forge::PseudoRandomText(3000, 17);
const std::string kThree = "The third file.\n";

// Every file gets the short name "FILE.TXT", so only the long names tell them apart.
ForgeFile File(std::string name, const std::string& content, std::uint8_t method) {
  ForgeFile f;
  f.shortName = "FILE.TXT";
  f.longName = std::move(name);
  f.content.assign(content.begin(), content.end());
  f.method = method;
  return f;
}

// The password "pw" matches the pw.txt that the fixture writes with a line feed.
ContainerOptions ThreeFiles() {
  ContainerOptions o;
  o.formatCode = 7;
  o.password = "pw";
  o.files = {File("one.txt", kOne, 1), File("two.bin", kTwo, 0), File("three.txt", kThree, 1)};
  return o;
}

// What one command is expected to end with. status -1: the case does not apply to the command.
struct Expect {
  int status = 0;
  std::string kind;                // the document's error kind; empty: "error" is null
  std::vector<std::string> files;  // each file's status (test, decrypt) in list order
  // A value below 3 means the listing stopped early, which the JSON must report as listingComplete
  // false.
  std::size_t listed = 3;          // files in the document
};

struct OutcomeCase {
  std::string name;
  std::function<std::filesystem::path(const std::filesystem::path& root)> make;  // returns the container
  std::vector<std::string> extra;  // options for test and decrypt besides the password
  // list's files vector is never compared, so list cases give only a status, a kind and a count.
  Expect list, test, decrypt;
  std::string answerOnTerminal;  // decrypt runs on a terminal and answers its question with this
};

// The output is always root/box.tmr, so each case needs its own root.
std::filesystem::path Binary(const std::filesystem::path& root, const ContainerOptions& o) {
  forge::WriteBinaryFile(root / "box.tmr", forge::ForgeContainer(o));
  return root / "box.tmr";
}

// The signature is made by Signer over signedText. It is valid only when signedText is the three
// contents joined in order. The number 0x005161E5 reappears after RING: in the invalid-signature
// case.
std::filesystem::path SignedBox(const std::filesystem::path& root, const std::string& signedText) {
  ContainerOptions o = ThreeFiles();
  o.formatCode = 8;
  const forge::SignaturePair pair = forge::SignBytes(Signer(), signedText, 9);
  o.signature = forge::ForgeSignature{0, 0x005161E5u, pair.r, pair.s};
  return Binary(root, o);
}

std::vector<OutcomeCase> Cases() {
  const std::vector<std::string> ok3 = {"ok", "ok", "ok"};
  std::vector<OutcomeCase> cases;
  cases.push_back(
      {"success", [](const auto& root) { return Binary(root, ThreeFiles()); }, {}, {}, {0, "", ok3}, {0, "", ok3}, ""});
  // list needs no password, so only test and decrypt fail here, before any file is reached.
  cases.push_back({"wrong password",
                   [](const auto& root) {
                     ContainerOptions o = ThreeFiles();
                     o.password = "not the password";
                     return Binary(root, o);
                   },
                   {},
                   {},
                   {1, "wrong-password", {"not-reached", "not-reached", "not-reached"}},
                   {1, "wrong-password", {"not-reached", "not-reached", "not-reached"}},
                   ""});
  // The signature matches the plaintext, but --verify-with names another key in the ring, so the
  // run stops before any file.
  cases.push_back({"key mismatch",
                   [](const auto& root) { return SignedBox(root, kOne + kTwo + kThree); },
                   {"--verify-with", "RING:00000A1A"},
                   {},
                   {1, "key-mismatch", {"not-reached", "not-reached", "not-reached"}},
                   {1, "key-mismatch", {"not-reached", "not-reached", "not-reached"}},
                   ""});
  // A CRC failure in one file leaves the other two ok and gives status 1 rather than 2.
  cases.push_back({"CRC-32 failure in one of three files",
                   [](const auto& root) {
                     ContainerOptions o = ThreeFiles();
                     o.files[1].damage.badCrc = true;
                     return Binary(root, o);
                   },
                   {},
                   {},
                   {1, "crc-failure", {"ok", "crc-failure", "ok"}},
                   {1, "crc-failure", {"ok", "crc-failure", "ok"}},
                   ""});
  // Every file decrypts, but the signature over "other plaintext" does not match, which gives
  // status 1.
  cases.push_back({"invalid signature",
                   [](const auto& root) { return SignedBox(root, "other plaintext"); },
                   {"--verify-with", "RING:005161E5"},
                   {},
                   {1, "invalid-signature", ok3},
                   {1, "invalid-signature", ok3},
                   ""});
  // The first forge only finds the armor lines where the split should fall. Splitting before files
  // 1 and 2 gives three parts. Deleting the third part leaves two listed files and an io error,
  // which list reports too.
  cases.push_back({"missing split part",
                   [](const auto& root) {
                     ContainerOptions o = ThreeFiles();
                     o.form = ContainerForm::Armor;
                     const forge::ForgedContainer whole = forge::ForgeContainer(o);
                     o.armor.splitBefore = {whole.files[1].armorLine, whole.files[2].armorLine};
                     const auto paths = forge::WriteSplitParts(root / "BOX.P01", forge::ForgeContainer(o));
                     std::filesystem::remove(paths.at(2));
                     return paths[0];
                   },
                   {},
                   {2, "io", {}, 2},
                   {2, "io", {"ok", "ok"}, 2},
                   {2, "io", {"ok", "ok"}, 2},
                   ""});
  // The lines before file 1's armor line hold the header and the first file only, so one file is
  // listed.
  cases.push_back({"armor cut after the first file",
                   [](const auto& root) {
                     ContainerOptions o = ThreeFiles();
                     o.form = ContainerForm::Armor;
                     const forge::ForgedContainer forged = forge::ForgeContainer(o);
                     std::string text;
                     for (std::size_t i = 0; i < forged.files[1].armorLine; ++i) text += forged.parts[0][i] + "\n";
                     WriteFileBytes(root / "box.asc", text);
                     return root / "box.asc";
                   },
                   {},
                   {2, "truncated", {}, 1},
                   {2, "truncated", {"ok"}, 1},
                   {2, "truncated", {"ok"}, 1},
                   ""});
  // Replacing three.txt with a stored copy of kTwo puts the cut 200 bytes into its data. All three
  // entries are still listed, but the third one stops.
  cases.push_back({"binary cut within the last file's data",
                   [](const auto& root) {
                     ContainerOptions o = ThreeFiles();
                     o.files[2] = File("three.bin", kTwo, 0);
                     const forge::ForgedContainer forged = forge::ForgeContainer(o);
                     const std::size_t cut = forged.files[2].binaryOffset + 200;
                     WriteFileBytes(root / "box.tmr", std::string(forged.binary.begin(), forged.binary.begin() + cut));
                     return root / "box.tmr";
                   },
                   {},
                   {},
                   {2, "truncated", {"ok", "ok", "stopped"}},
                   {2, "truncated", {"ok", "ok", "stopped"}},
                   ""});
  // Pointing the first entry's next-entry field at its own data offset makes the listing stop
  // after one entry. Because the listing is damaged, test and decrypt reach no file.
  cases.push_back({"overlapping entries",
                   [](const auto& root) {
                     ContainerOptions o = ThreeFiles();
                     const forge::ForgedContainer clean = forge::ForgeContainer(o);
                     o.files[0].damage.nextEntry = static_cast<std::uint32_t>(clean.files[0].binaryOffset);
                     return Binary(root, o);
                   },
                   {},
                   {2, "damaged", {}, 1},
                   {2, "damaged", {"not-reached"}, 1},
                   {2, "damaged", {"not-reached"}, 1},
                   ""});
  // Method byte 7 fails only two.bin, yet the run ends with status 2 and unsupported-format.
  cases.push_back({"unknown compression method",
                   [](const auto& root) {
                     ContainerOptions o = ThreeFiles();
                     o.files[1].damage.methodByte = 7;
                     return Binary(root, o);
                   },
                   {},
                   {},
                   {2, "unsupported-format", {"ok", "unsupported-method", "ok"}},
                   {2, "unsupported-format", {"ok", "unsupported-method", "ok"}},
                   ""});
  // The escape sequence does not stop list or test. Only decrypt refuses to create a file with
  // this name.
  cases.push_back({"refused name",
                   [](const auto& root) {
                     ContainerOptions o = ThreeFiles();
                     o.files[1].longName = "two\x1b[2J.bin";
                     return Binary(root, o);
                   },
                   {},
                   {},
                   {0, "", ok3},
                   {2, "refused-name", {"ok", "refused", "ok"}},
                   ""});
  // test is skipped. decrypt answers "c" at the question about two.bin, so one.txt is ok, two.bin
  // has stopped and three.txt is not reached. The exit status is 130.
  cases.push_back({"cancelled at the overwrite question",
                   [](const auto& root) { return Binary(root, ThreeFiles()); },
                   {},
                   {},
                   {-1, "", {}, 3},
                   {130, "cancelled", {"ok", "stopped", "not-reached"}},
                   "c\n"});
  return cases;
}

// The ring holds both Signer's and Other's records, so --verify-with can name either key.
struct CliOutcomeTable : CliFixture {
  std::filesystem::path ring = root / "ring.tpk";

  CliOutcomeTable() {
    forge::WriteKeyRingFile(ring, {Signer().record, Other().record});
    WriteFileBytes(root / "pw.txt", "pw\n");
  }

  // The case's options with RING standing for the key ring.
  std::vector<std::string> Extra(const OutcomeCase& c) const {
    // substr(4) keeps the colon. For example, "RING:005161E5" becomes "<ring path>:005161E5".
    std::vector<std::string> extra = c.extra;
    for (std::string& e : extra)
      if (e.starts_with("RING:")) e = ring.string() + e.substr(4);
    return extra;
  }

  CliResult RunCommand(const OutcomeCase& c, const std::filesystem::path& box, const std::string& command, bool json,
                       const std::filesystem::path& out) const {
    std::vector<std::string> args = {command, box.string()};
    if (json) args.push_back("--json");
    // list gets no password and none of the case's extra options.
    if (command != "list") {
      args.insert(args.end(), {"--password-file", (root / "pw.txt").string()});
      const std::vector<std::string> extra = Extra(c);
      args.insert(args.end(), extra.begin(), extra.end());
    }
    if (command == "decrypt") args.insert(args.end(), {"-o", out.string()});
    CliCall call = Call(args);
    // Only the cancel case pre-creates two.bin, which makes decrypt ask its question on the
    // terminal.
    if (command == "decrypt" && !c.answerOnTerminal.empty()) {
      WriteFileBytes(out / "two.bin", "an existing two.bin");
      call.onTerminal = true;
      CliProcess tool(call);
      EXPECT_TRUE(tool.WaitForTerminal("Overwrite?"));
      tool.Type(c.answerOnTerminal);
      return tool.Finish(std::chrono::seconds(60));
    }
    return RunCli(call);
  }
};

TEST_F(CliOutcomeTable, EveryEndOfARunGivesItsStatusErrorKindAndFileStatuses) {
  int run = 0;
  for (const OutcomeCase& c : Cases()) {
    // A directory per case keeps each case's box.tmr apart from the others.
    const std::filesystem::path caseRoot = root / ("case" + std::to_string(run++));
    std::filesystem::create_directory(caseRoot);
    const std::filesystem::path box = c.make(caseRoot);
    for (const std::string command : {"list", "test", "decrypt"}) {
      const Expect& e = command == "list" ? c.list : command == "test" ? c.test : c.decrypt;
      if (e.status < 0) continue;
      for (const bool json : {false, true}) {
        SCOPED_TRACE(c.name + ": " + command + (json ? " --json" : ""));
        // An output directory per command and mode keeps files from an earlier decrypt from
        // triggering overwrite questions.
        const std::filesystem::path out = caseRoot / ("out-" + command + (json ? "-json" : ""));
        std::filesystem::create_directory(out);
        const CliResult r = RunCommand(c, box, command, json, out);
        EXPECT_EQ(r.status, e.status) << r.err;
        // Without --json, the only check besides the status is that no JSON document reaches
        // standard output.
        if (!json) {
          EXPECT_EQ(r.out.find('{'), std::string::npos) << r.out;
          continue;
        }
        nlohmann::json j;
        ASSERT_NO_THROW(j = nlohmann::json::parse(r.out)) << r.out;
        EXPECT_EQ(j["status"], e.status);
        if (e.kind.empty()) {
          EXPECT_TRUE(j["error"].is_null()) << j["error"].dump();
        } else {
          ASSERT_TRUE(j["error"].is_object()) << j.dump();
          EXPECT_EQ(j["error"]["kind"], e.kind) << j["error"].dump();
          EXPECT_FALSE(j["error"]["message"].get<std::string>().empty());
        }
        ASSERT_TRUE(j["container"].is_object()) << j.dump();
        EXPECT_EQ(j["container"]["listingComplete"], e.listed == 3) << j["container"].dump();
        // The stated count stays 3 even when fewer files were listed.
        EXPECT_EQ(j["container"]["statedFileCount"], 3);
        ASSERT_EQ(j["files"].size(), e.listed);
        // For list, the number of files is checked, but not their statuses.
        if (command == "list") continue;
        std::vector<std::string> statuses;
        for (const auto& f : j["files"]) statuses.push_back(f["status"]);
        EXPECT_EQ(statuses, e.files);
      }
    }
  }
}

// The files of an incomplete container that could be listed are decrypted, and the run says at
// its end how far the listing got.
TEST_F(CliOutcomeTable, FilesListedBeforeAMissingPartAreKeptAndTheEndSaysTheListingWasCut) {
  // The case is picked by position, and the assert catches any reordering of Cases().
  const OutcomeCase missing = Cases()[5];
  ASSERT_EQ(missing.name, "missing split part");
  const std::filesystem::path box = missing.make(root.path());
  // Without -o, decrypt writes into work, where the two listed files are then read back.
  const CliResult r = Run({"decrypt", box.string(), "--password-file", (root / "pw.txt").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(ReadFileBytes(work / "one.txt"), kOne);
  EXPECT_EQ(ReadFileBytes(work / "two.bin"), kTwo);
  EXPECT_EQ(r.out, "2 files decrypted.\n");
  EXPECT_TRUE(r.err.ends_with("t3decrypt-cli: the listing of 'BOX.P01' ended early: 2 of 3 files listed\n")) << r.err;
}

// Decrypted bytes and a JSON document never share standard output.
TEST_F(CliOutcomeTable, StdoutAndJsonTogetherAreAUsageError) {
  const std::filesystem::path box = Binary(root.path(), ThreeFiles());
  const CliResult r =
      Run({"decrypt", box.string(), "one.txt", "--stdout", "--json", "--password-file", (root / "pw.txt").string()});
  EXPECT_EQ(r.status, 2);
  // No plaintext: standard output holds the document of the usage error alone.
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["error"]["kind"], "usage");
  EXPECT_NE(r.err.find("--stdout and --json exclude each other"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tamrel::test
