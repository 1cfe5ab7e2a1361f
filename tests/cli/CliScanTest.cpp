// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli scan end to end: a tree of containers of every form under odd names, an armor
// block deep inside a saved e-mail, a split set, damaged containers, other files, unreadable
// ones and a link loop; people's lines, JSON Lines, the summary and the exit status; the same
// output whatever the number of threads; no secret ever asked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "forge/ContainerForge.h"

namespace tamrel::test {
namespace {

namespace fs = std::filesystem;
using forge::ContainerOptions;

// Parses every line of the output as its own JSON document. A line that is not JSON, an empty one
// included, makes nlohmann::json::parse throw and so fails the test. Empty output gives an empty
// vector.
std::vector<nlohmann::json> ScanJsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Each test gets a fresh tree, built by the constructor under the fixture's root, so tests may add
// or lock entries without affecting one another.
struct CliScan : CliFixture {
  fs::path tree = root / "tree";

  CliScan() { BuildTree(); }

  // Two files: a.txt is 13 bytes ("first letter\n") stored with method 1, and b.txt is 1000 bytes
  // stored with method 0. Their sum, 13 + 1000 = 1013, is the "1013 bytes" the scan prints for a
  // whole container.
  static ContainerOptions Letters(std::uint8_t code) {
    ContainerOptions o = PasswordContainer(
        {SampleFile("a.txt", "A.TXT", "first letter\n", 1), SampleFile("b.txt", "B.TXT", std::string(1000, 'b'), 0)});
    // Replaces the format code 7 set by PasswordContainer. By the expected output the cipher
    // follows the code: 4, 7 and 11 give 160-bit Blowfish, 6 gives 128-bit CAST and 8 gives
    // 288-bit Cascade.
    o.formatCode = code;
    return o;
  }

  // The tree holds 12 regular files: report.2023, noext, saved.eml, the two split parts, cut,
  // code99, magic, hidden, photo.jpg, notes.txt and empty. It also holds 7 directories, counting
  // tree itself. Eight of the files are containers and three of those are damaged; the tests'
  // summaries rest on these counts.
  void BuildTree() const {
    fs::create_directories(tree / "docs" / "deep");
    fs::create_directories(tree / "mail");
    fs::create_directories(tree / "split");
    fs::create_directories(tree / "bad");
    fs::create_directories(tree / "other");
    // Binary, private key, under a name no one would take for a container.
    forge::WriteBinaryFile(tree / "docs" / "report.2023", forge::ForgeContainer(Letters(7)));
    // Binary, public key: a recipient, two trustees of whom two are needed, a signer.
    ContainerOptions pub = Letters(11);
    pub.recipients = {Ann().record};
    pub.trustees = {Signer().record, Other().record};
    pub.threshold = 2;
    // Names the signer's key ID, which the scan prints as "signed by -005161E5" without verifying
    // anything.
    pub.signature = forge::ForgeSignature{0, Signer().record.KeyID(), {}, {}};
    forge::WriteBinaryFile(tree / "docs" / "deep" / "noext", forge::ForgeContainer(pub));
    // Armor after 120 lines of mail headers (beyond where opening a file looks), with more
    // text after its end.
    ContainerOptions mail = Letters(6);
    mail.form = forge::ContainerForm::Armor;
    for (int i = 1; i <= 119; ++i) mail.armor.preamble.push_back("Received: by relay" + std::to_string(i));
    mail.armor.preamble.emplace_back("");
    WriteFileBytes(tree / "mail" / "saved.eml", forge::ForgeContainer(mail).ArmorText() + "\n-- \nAnn\n");
    // A split set: only its first part is a container; the second is found through it.
    ContainerOptions split = Letters(8);
    split.form = forge::ContainerForm::Armor;
    split.armor.splitBefore = {3};
    forge::WriteSplitParts(tree / "split" / "parcel.p01", forge::ForgeContainer(split));
    // Damaged: cut short after its first file, an unknown format code, a bad local header.
    const std::string whole = BinaryBytes(Letters(7));
    // Drops the last 1020 bytes, more than b.txt's 1000, so only a.txt is listed: "1 of 2 files
    // listed, 13 bytes".
    WriteFileBytes(tree / "bad" / "cut", whole.substr(0, whole.size() - 1020));
    // Replaces the first five bytes with "TMRX" and the byte 0x63 (99), and keeps everything from
    // index 5 on.
    WriteFileBytes(tree / "bad" / "code99", "TMRX\x63" + whole.substr(5));
    ContainerOptions broken = Letters(7);
    broken.files[0].damage.badMagic = true;
    forge::WriteBinaryFile(tree / "bad" / "magic", forge::ForgeContainer(broken));
    // Headers encrypted: described as far as its header goes, nothing asked.
    ContainerOptions hidden = Letters(4);
    hidden.headersEncrypted = true;
    forge::WriteBinaryFile(tree / "docs" / "hidden", forge::ForgeContainer(hidden));
    // Not containers.
    WriteFileBytes(tree / "other" / "photo.jpg", std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11) + "Begin TMRX07\n");
    // The marker appears inside a sentence and again indented. The expected output shows that
    // neither is taken for an armor block.
    WriteFileBytes(tree / "other" / "notes.txt", "The word Begin TMRX07 in a sentence\n  Begin TMRX07\n");
    WriteFileBytes(tree / "other" / "empty", "");
    // A directory link to its own directory. It is ignored unless --follow-symlinks is given; with
    // that option it is reported as a loop and not followed.
    fs::create_directory_symlink(".", tree / "other" / "loop");
  }

  // Builds a path under tree in the same form the CLI prints it, so expected strings can be
  // compared exactly.
  std::string P(const fs::path& relative) const { return (tree / relative).string(); }
};

// The expected lines are sorted by path: bad/ before docs/ before mail/ before split/. The two
// damaged containers the scan could not describe are not counted as private or public key, so the
// split is 5 + 1 of the 8.
TEST_F(CliScan, OneLineForEachContainerThenTheSummary) {
  const CliResult r = Run({"scan", tree.string()});
  EXPECT_EQ(r.status, 2) << "damaged containers were found";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            P("bad/code99") + ": damaged binary container: Unrecognized format in code99\n" + P("bad/cut") +
                ": binary, format 7, 160-bit Blowfish, private key, not signed, 1 of 2 files listed, " +
                "13 bytes; damaged: Unexpected end of file reached.\n" + P("bad/magic") +
                ": damaged binary container: File has a corrupted local header\n" + P("docs/deep/noext") +
                ": binary, format 11, 160-bit Blowfish, public key, recipients -0A11CE00, trustees 2/2 -005161E5 "
                "-00000A1A, signed by -005161E5, 2 files, 1013 bytes\n" +
                P("docs/hidden") + ": binary, format 4, 160-bit Blowfish, private key, not signed, 2 files, " +
                "headers encrypted\n" + P("docs/report.2023") +
                ": binary, format 7, 160-bit Blowfish, private key, not signed, 2 files, 1013 bytes\n" +
                P("mail/saved.eml") +
                ", line 121: armor, format 6, 128-bit CAST, private key, not signed, 2 files, 1013 bytes\n" +
                P("split/parcel.p01") +
                ", line 1: armor (split), format 8, 288-bit Cascade, private key, not signed, 2 files, 1013 bytes\n" +
                "8 containers found in 12 files (5 private key, 1 public key), 3 damaged\n");
}

TEST_F(CliScan, JsonLinesUseTheFieldNamesOfList) {
  const CliResult r = Run({"scan", "--json", tree.string()});
  EXPECT_EQ(r.status, 2);
  const std::vector<nlohmann::json> lines = ScanJsonLines(r.out);
  // Eight container lines plus one summary line. The other files get no line.
  ASSERT_EQ(lines.size(), 9U) << r.out;
  // Each described container carries exactly the fields list --json gives it, and the total.
  for (const char* relative : {"docs/deep/noext", "docs/report.2023", "bad/cut", "split/parcel.p01"}) {
    SCOPED_TRACE(relative);
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const nlohmann::json& j) {
      return j.contains("path") && j["path"] == P(relative);
    });
    ASSERT_NE(line, lines.end());
    // Takes totalSize from the scan line before comparing, so every other field of list --json
    // must match exactly.
    nlohmann::json listed = nlohmann::json::parse(Run({"list", "--json", P(relative)}).out)["container"];
    listed["totalSize"] = (*line)["container"]["totalSize"];
    EXPECT_EQ((*line)["container"], listed);
    EXPECT_EQ((*line)["schema"], 1);
    EXPECT_EQ((*line)["command"], "scan");
  }
  // These indices assume the path-sorted order: 0 is code99, 4 is docs/hidden and 6 is
  // mail/saved.eml.
  const nlohmann::json& mail = lines[6];
  EXPECT_EQ(mail["path"], P("mail/saved.eml"));
  EXPECT_EQ(mail["line"], 121);
  EXPECT_EQ(mail["encoding"], "armor");
  EXPECT_EQ(mail["container"]["cipher"], "128-bit CAST");
  EXPECT_EQ(mail["container"]["totalSize"], 1013);
  const nlohmann::json& code99 = lines[0];
  EXPECT_EQ(code99["status"], 2);
  EXPECT_EQ(code99["container"], nullptr);
  EXPECT_EQ(code99["error"]["kind"], "unsupported-format");
  EXPECT_EQ(code99["error"]["message"], "Unrecognized format in code99");
  const nlohmann::json& hidden = lines[4];
  EXPECT_EQ(hidden["container"]["headersEncrypted"], true);
  EXPECT_EQ(hidden["container"]["statedFileCount"], 2);
  EXPECT_EQ(hidden["container"]["listingComplete"], false);
  // With encrypted headers, the stated count of 2 is known but the listing is incomplete and no
  // total size is given.
  EXPECT_EQ(hidden["container"]["totalSize"], nullptr);
  const nlohmann::json& summary = lines.back();
  EXPECT_EQ(summary["status"], 2);
  EXPECT_EQ(summary["summary"],
            nlohmann::json::parse(R"({"files": 12, "directories": 7, "containers": 8, "privateKey": 5,
                                      "publicKey": 1, "damaged": 3, "unreadable": 0, "linkLoops": 0})"));
}

TEST_F(CliScan, TwoThreadsGiveWhatOneGives) {
  // Many small files around the containers, so that threads finish out of order.
  fs::create_directory(tree / "many");
  // Every 40th file (i = 0, 40, …, 360) is a container with format code 3 + i/40, from 3 to 12.
  // The others hold i bytes of 'x'.
  for (int i = 0; i < 400; ++i) {
    const std::string name = "f" + std::to_string(i);
    if (i % 40 == 0)
      forge::WriteBinaryFile(tree / "many" / name,
                             forge::ForgeContainer(Letters(static_cast<std::uint8_t>(3 + i / 40))));
    else
      WriteFileBytes(tree / "many" / name, std::string(i, 'x'));
  }
  // Each form runs with 1, 2 and 7 jobs. The outputs must be identical byte for byte, ordering
  // included.
  for (const char* form : {"--json", "--max-depth=9"}) {
    SCOPED_TRACE(form);
    const CliResult one = Run({"scan", form, "-j", "1", tree.string()});
    const CliResult two = Run({"scan", form, "-j", "2", tree.string()});
    const CliResult many = Run({"scan", form, "--jobs=7", tree.string()});
    EXPECT_EQ(one.out, two.out);
    EXPECT_EQ(one.out, many.out);
    EXPECT_EQ(one.status, two.status);
    // Proves the added directory was walked at all, so an identical but empty result cannot pass.
    EXPECT_NE(one.out.find(P("many/f360")), std::string::npos);
  }
}

TEST_F(CliScan, LinksAreFollowedOnlyWhenAskedAndLoopsEnd) {
  fs::create_symlink(tree / "docs" / "report.2023", tree / "other" / "link-to-report");
  // The link to the file is not followed by default, so only photo.jpg, notes.txt and empty count
  // as files. The loop link is skipped silently.
  const CliResult plain = Run({"scan", P("other")});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, "0 containers found in 3 files (0 private key, 0 public key), 0 damaged\n");
  // A link named on the command line is followed, as find -H does.
  const CliResult named = Run({"scan", P("other/link-to-report")});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find(P("other/link-to-report") + ": binary, format 7"), std::string::npos) << named.out;

  const CliResult followed = Run({"scan", "--follow-symlinks", P("other")});
  EXPECT_EQ(followed.status, 0) << followed.err;
  // The loop is told on standard error but does not raise the status above 0.
  EXPECT_EQ(followed.err, "t3decrypt-cli: " + P("other/loop") + ": symbolic link loop, not followed\n");
  EXPECT_EQ(followed.out, P("other/link-to-report") +
                              ": binary, format 7, 160-bit Blowfish, private key, not signed, 2 files, 1013 bytes\n"
                              "1 container found in 4 files (1 private key, 0 public key), 0 damaged, 1 link loop not "
                              "followed\n");
}

TEST_F(CliScan, DepthIsLimited) {
  // Files in the tree's subdirectories sit at depth 2 and docs/deep/noext sits at depth 3. Depths
  // 0 and 1 therefore find no files, and depth 2 finds 11 files and 7 containers, everything but
  // noext.
  const struct {
    const char* depth;
    const char* summary;
  } cases[] = {
      {"0", "0 containers found in 0 files"},
      {"1", "0 containers found in 0 files"},
      {"2", "7 containers found in 11 files"},
      {"3", "8 containers found in 12 files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    const CliResult r = Run({"scan", "--max-depth", c.depth, tree.string()});
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
  }
  // A file named on the command line is examined at depth 0.
  const CliResult single = Run({"scan", "--max-depth=0", P("docs/report.2023")});
  // Naming the file itself examines it even though --max-depth is 0.
  EXPECT_EQ(single.status, 0);
  EXPECT_NE(single.out.find("1 container found in 1 file"), std::string::npos) << single.out;
}

TEST_F(CliScan, DanglingLinkFollowedIsReportedAndTheWalkGoesOn) {
  // root/gone is never created, so the link dangles.
  fs::create_symlink(root / "gone", tree / "docs" / "dangling");
  const CliResult r = Run({"scan", "--follow-symlinks", P("docs")});
  // Status 2 comes from the unreadable link. The three containers in docs are report.2023 and
  // hidden (private key) and noext (public key).
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: " + P("docs/dangling") + ": cannot follow the link: No such file or directory\n");
  EXPECT_NE(r.out.find("3 containers found in 3 files (2 private key, 1 public key), 0 damaged, 1 unreadable"),
            std::string::npos)
      << r.out;
}

TEST_F(CliScan, UnreadableFilesAndDirectoriesAreReportedAndTheWalkGoesOn) {
  fs::create_directory(tree / "locked");
  WriteFileBytes(tree / "locked" / "inside", "x");
  // Removes every permission from the locked directory and from report.2023, so opening one fails
  // and reading the other fails.
  fs::permissions(tree / "locked", fs::perms::none);
  fs::permissions(tree / "docs" / "report.2023", fs::perms::none);
  CliCall call = Call({"scan", "--json", tree.string()});
  // Permission bits do not stop root, so the tool is run as uid and gid 65534 through setpriv. If
  // setpriv is absent the test is skipped.
  if (::geteuid() == 0) {
    // Root reads everything: the tool runs as nobody instead, over a tree nobody may walk.
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root and setpriv is missing";
    // Grants others read and search on root, on tree and on every entry except the two locked
    // ones. Links are left out because fs::permissions on a link changes its target.
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    for (const fs::directory_entry& e :
         fs::recursive_directory_iterator(tree, fs::directory_options::skip_permission_denied))
      if (!e.is_symlink() && e.path() != tree / "docs" / "report.2023" && e.path() != tree / "locked")
        fs::permissions(e.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(tree, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // Lets the tool, running as 65534, use the working directory.
    fs::permissions(work, fs::perms::others_all, fs::perm_options::add);
    call.program = "/usr/bin/setpriv";
    // Prepends the setpriv options and the CLI path, so the original arguments follow them
    // unchanged.
    call.args.insert(call.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", TAMREL_CLI_PATH});
  }
  const CliResult r = RunCli(call);
  EXPECT_EQ(r.status, 2);
  const std::vector<nlohmann::json> lines = ScanJsonLines(r.out);
  ASSERT_FALSE(lines.empty());
  std::vector<std::string> unreadable;
  // Keeps only the per-path lines with no container and an error of kind "io", formatted as path
  // and message.
  for (const nlohmann::json& j : lines)
    if (j.contains("path") && j["container"].is_null() && j["error"]["kind"] == "io")
      unreadable.push_back(j["path"].get<std::string>() + ": " + j["error"]["message"].get<std::string>());
  EXPECT_EQ(unreadable, (std::vector<std::string>{P("docs/report.2023") + ": cannot open: Permission denied",
                                                  P("locked") + ": cannot read directory: Permission denied"}));
  EXPECT_EQ(lines.back()["summary"]["unreadable"], 2);
  // 7 is the tree's 8 containers minus the unreadable report.2023, so the walk continued past both
  // failures.
  EXPECT_EQ(lines.back()["summary"]["containers"], 7) << "the walk went on past them";
}

TEST_F(CliScan, NoSecretIsAskedEvenOnATerminal) {
  CliCall call = Call({"scan", P("docs")});
  // The tool runs on a terminal, and the empty terminal text shows that no prompt appeared, even
  // for docs/hidden with its encrypted headers.
  call.onTerminal = true;
  const CliResult r = RunCli(call);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.terminal, "");
  EXPECT_NE(r.out.find(P("docs/hidden") + ": binary, format 4"), std::string::npos);
}

TEST_F(CliScan, StandardInputCannotBeScanned) {
  const CliResult r = Run({"scan", "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: scan walks files and directories: standard input cannot be scanned\n");
}

}  // namespace
}  // namespace tamrel::test
