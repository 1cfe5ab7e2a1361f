// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli keys commands end to end on key rings made by the forge: list (text and JSON,
// expired keys marked), create, export to a file and standard output, import from a file and
// standard input, delete, with the Keys page's messages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "TextFileCases.h"
#include "forge/KeyForge.h"
#include "keys/KeyBlocks.h"
#include "keys/KeyRingFile.h"

namespace tamrel::test {
namespace {

// Built once and shared by every test. The list tests show it under id -000001D0 with an expiry of
// 2001-02-03, so it always counts as expired.
const forge::ForgedKey& Old() {
  static const forge::ForgedKey key = forge::ForgeKey("Old Key <old>", 0, 0x000001D0u, "o", {2001, 2, 3}, 32);
  return key;
}

// `root` comes from CliFixture. Each test gets its own copy of the fixture, so `ring` is written
// fresh before every test.
struct CliKeys : CliFixture {
  std::filesystem::path ring = root / "ring.tpk";

  // Ann's record goes first, then Old's. The text and JSON listings below expect the keys in
  // exactly this order.
  CliKeys() { forge::WriteKeyRingFile(ring, {Ann().record, Old().record}); }
};

TEST_F(CliKeys, ListMarksExpiredKeysAndWarnsAsTheKeysPageDoes) {
  const CliResult r = Run({"keys", "list", ring.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The header counts expired keys too (2, not 1). An expired key is marked after two spaces. The
  // warning goes to standard error, so standard output stays a plain listing.
  EXPECT_EQ(r.out, "2 keys in ring.tpk\n-0A11CE00 Ann Lee <alee>\n-000001D0 Old Key <old>  (expired)\n");
  EXPECT_EQ(r.err, "ring.tpk contains 1 expired key.\n");
}

TEST_F(CliKeys, ListJsonGivesEachKeysFacts) {
  const CliResult r = Run({"keys", "list", "--json", ring.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["schema"], 1);
  EXPECT_EQ(j["command"], "keys list");
  EXPECT_EQ(j["status"], 0);
  // The size is checked with ASSERT so that the indexing into keys[1] below never reaches past the
  // array.
  ASSERT_EQ(j["keys"].size(), 2u);
  EXPECT_EQ(j["keys"][0]["keyId"], "-0A11CE00");
  EXPECT_EQ(j["keys"][0]["userId"], "Ann Lee <alee>");
  EXPECT_EQ(j["keys"][0]["bits"], 512);
  EXPECT_EQ(j["keys"][0]["expires"], "2099-01-01");
  EXPECT_EQ(j["keys"][0]["expired"], false);
  EXPECT_EQ(j["keys"][1]["expires"], "2001-02-03");
  EXPECT_EQ(j["keys"][1]["expired"], true);
}

TEST_F(CliKeys, EightBitNamesDoNotBreakJson) {
  // The name holds the single bytes 0xE9 and 0xFC, which are not valid UTF-8 on their own. The
  // test checks only that the run succeeds and the key id comes out, not how the name is written.
  keys::TPubKeyRecord latin = forge::SyntheticRecord("Jos\xE9 M\xFCller", 0, 0x00E9E9E9u);
  // This replaces the fixture's two-key ring with a ring holding this one record.
  forge::WriteKeyRingFile(ring, {latin});
  const CliResult r = Run({"keys", "list", "--json", ring.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"keyId\": \"-00E9E9E9\""), std::string::npos) << r.out;
}

TEST_F(CliKeys, CreateMakesAnEmptyRingAndReplacesAnExistingOneOnlyWithForce) {
  // The target does not exist yet, so no --force is needed here.
  const CliResult made = Run({"keys", "create", (root / "new.tpk").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "0 keys in new.tpk\n");
  const auto records = keys::ReadKeyRing(root / "new.tpk");
  ASSERT_TRUE(records.ok());
  EXPECT_TRUE(records->empty());

  const std::string before = ReadFileBytes(ring);
  const CliResult again = Run({"keys", "create", ring.string()});
  // Status 2 is what the tool returns for bad input. The byte comparison on the next lines proves
  // the refused create left the ring untouched.
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "t3decrypt-cli: '" + ring.string() + "' already exists: give --force to replace it\n");
  EXPECT_EQ(ReadFileBytes(ring), before);

  const CliResult forced = Run({"keys", "create", "--force", ring.string()});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, "0 keys in ring.tpk\n");
}

// Export then import through a file and through standard input gives back the same records.
TEST_F(CliKeys, ExportedBlocksImportIntoAnotherRing) {
  // The id is given in lower case and without the leading minus, yet it still selects -0A11CE00.
  // The key block goes to standard output.
  const CliResult exported = Run({"keys", "export", ring.string(), "0a11ce00"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("Begin TmrKey"), std::string::npos) << exported.out;
  // Opening the ring warns as the Keys page does, whatever the command.
  EXPECT_EQ(exported.err, "ring.tpk contains 1 expired key.\n1 key exported.\n");
  // This writes Old's block to old.txt, which the import from a file reads back further down.
  ASSERT_EQ(Run({"keys", "export", ring.string(), "000001D0", "-o", (root / "old.txt").string()}).status, 0);
  // Keys that could not be written were not exported.
  const std::string nowhere = (root / "absent" / "keys.txt").string();
  // The directory `absent` does not exist, so opening the output fails with ENOENT. The ring is
  // opened before that, so its expired-key warning still comes first on standard error.
  const CliResult unwritten = Run({"keys", "export", ring.string(), "000001D0", "-o", nowhere});
  EXPECT_EQ(unwritten.status, 2);
  EXPECT_EQ(unwritten.err, "ring.tpk contains 1 expired key.\nt3decrypt-cli: cannot write '" + nowhere +
                               "': No such file or directory\n");

  ASSERT_EQ(Run({"keys", "create", (root / "copy.tpk").string()}).status, 0);
  // The second argument to Run is standard input. With no file named, import reads Ann's block
  // from the earlier export output.
  const CliResult fromStdin = Run({"keys", "import", (root / "copy.tpk").string()}, exported.out);
  ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, "Key for Ann Lee <alee> added to key ring.\n");
  const CliResult fromFile = Run({"keys", "import", (root / "copy.tpk").string(), (root / "old.txt").string()});
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, "Key for Old Key <old> added to key ring.\n");

  const auto copied = keys::ReadKeyRing(root / "copy.tpk");
  ASSERT_TRUE(copied.ok());
  ASSERT_EQ(copied->size(), 2u);
  std::vector<std::string> ids;
  for (const auto& record : *copied) {
    ids.push_back(keys::KeyIdString(record));
    // The ring order is not relied on: each record is matched to its original by key id before P,
    // G and the user name are compared.
    const forge::ForgedKey& original = keys::KeyIdString(record) == "-0A11CE00" ? Ann() : Old();
    EXPECT_EQ(record.P(), original.record.P());
    EXPECT_EQ(record.G(), original.record.G());
    EXPECT_EQ(record.UserName(), original.record.UserName());
  }
  // The ids are sorted so that the comparison holds whatever order the ring stores the records in.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"-000001D0", "-0A11CE00"}));
}

// Key blocks are read from a file as the editor reads it: LF, CR LF or CR line ends alike.
TEST_F(CliKeys, ImportReadsEveryLineEndFormUnderEveryName) {
  const CliResult exported = Run({"keys", "export", ring.string(), "0a11ce00"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // These two lines, which are not part of any key block, go before the block. Import must skip
  // leading text to find it.
  std::vector<std::string> lines{"Keys from Ann", "(two lines before the block)"};
  std::istringstream text(exported.out);
  // getline drops each '\n', so `lines` holds bare lines. TextFileCases then builds the bytes for
  // each line-end form from them.
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  for (const TextFileCase& c : TextFileCases(lines)) {
    for (const std::string& name : TextFileNames()) {
      SCOPED_TRACE(c.name + ", " + name);
      const std::filesystem::path copy = root / "copy.tpk";
      // The ring is removed before create because create refuses an existing file without --force
      // (status 2, as shown above). Without this, every case after the first would fail at create.
      std::filesystem::remove(copy);
      ASSERT_EQ(Run({"keys", "create", copy.string()}).status, 0);
      WriteFileBytes(root / name, c.bytes);
      const CliResult r = Run({"keys", "import", copy.string(), (root / name).string()});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "Key for Ann Lee <alee> added to key ring.\n");
    }
  }
}

TEST_F(CliKeys, DeleteRemovesOnlyTheChosenKey) {
  // The "--" ends option parsing, so the id with its leading minus is taken as a key id and not as
  // an option.
  const CliResult r = Run({"keys", "delete", ring.string(), "--", "-000001D0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 key in ring.tpk\n");
  const auto left = keys::ReadKeyRing(ring);
  ASSERT_TRUE(left.ok());
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(keys::KeyIdString((*left)[0]), "-0A11CE00");
}

TEST_F(CliKeys, UnknownKeysAndRingsAreBadInput) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"keys", "export", ring.string(), "12345678"},
       "ring.tpk contains 1 expired key.\nt3decrypt-cli: key 12345678 is not in 'ring.tpk'\n"},
      {{"keys", "delete", ring.string(), "12345678"},
       "ring.tpk contains 1 expired key.\nt3decrypt-cli: key 12345678 is not in 'ring.tpk'\n"},
      {{"keys", "list", (root / "absent.tpk").string()}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_FALSE(r.err.empty());
    }
  }
  // Neither failing export nor failing delete changed the ring: both records are still there.
  const auto still = keys::ReadKeyRing(ring);
  ASSERT_TRUE(still.ok());
  EXPECT_EQ(still->size(), 2u);
}

// Two imports into one key ring at once take turns on its lock: both end well and every key of
// both is in the key ring afterwards (without the lock one import's keys were lost now and then).
TEST_F(CliKeys, ConcurrentImportsIntoOneRingKeepBothSetsOfKeys) {
  std::string blocks[2];
  for (int set = 0; set < 2; ++set) {
    for (std::uint32_t k = 0; k < 10; ++k) {
      // Ids are 0x00C00000 plus set*100 plus k, so each key id is unique across both sets. For
      // example, set 1, key 3 gets 0x00C00000 + 103. The last argument is made distinct per key in
      // the same way.
      const forge::ForgedKey key = forge::ForgeKey("Set" + std::to_string(set) + " Key" + std::to_string(k), 0,
                                                   0x00C00000u + static_cast<std::uint32_t>(set) * 100 + k, "pw",
                                                   {2099, 1, 1}, 400 + static_cast<std::uint64_t>(set) * 100 + k);
      const auto lines = keys::KeyBlockLines(key.record);
      ASSERT_TRUE(lines.ok());
      for (const std::string& line : *lines) blocks[set] += line + "\n";
      // A blank line separates one block from the next in the file.
      blocks[set] += "\n";
    }
    WriteFileBytes(root / ("set" + std::to_string(set) + ".txt"), blocks[set]);
  }
  // Lost keys showed up only now and then, so the race is run six times.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // Each round starts again from a ring holding Ann alone.
    forge::WriteKeyRingFile(ring, {Ann().record});
    CliProcess first(Call({"keys", "import", ring.string(), (root / "set0.txt").string()}));
    // Both processes start before either is waited on, so the two imports overlap.
    CliProcess second(Call({"keys", "import", ring.string(), (root / "set1.txt").string()}));
    const CliResult a = first.Finish(std::chrono::seconds(60));
    const CliResult b = second.Finish(std::chrono::seconds(60));
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    const auto records = keys::ReadKeyRing(ring);
    ASSERT_TRUE(records.ok());
    // 21 is Ann plus the 10 keys of each set. Anything fewer means one import overwrote the
    // other's keys.
    EXPECT_EQ(records->size(), 21u);
  }
}

}  // namespace
}  // namespace tamrel::test
