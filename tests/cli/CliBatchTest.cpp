// SPDX-License-Identifier: GPL-3.0-or-later
// test and decrypt over several containers: one line each and a summary, the worst status, JSON
// Lines, password lines tried in turn for each container, the same output with two threads as
// with one, the containers a scan found (a block deep in an e-mail too), each container's files
// in a directory of their own, and the usage errors of the several-container form.
#include <gtest/gtest.h>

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

// The fixture puts each container and the one password file under root, so only the decrypted
// output lands in work.
struct CliBatch : CliFixture {
  // The content of letter.txt in every container Box builds; the decrypted files are compared with
  // it.
  const std::string letter = "Dear Ann,\nsee you at noon.\n";

  // Two files: letter.txt with method 1 and an empty blank.txt with method 0. Box sets the
  // password and format code over those of PasswordContainer, and the tests vary the code (6, 8,
  // 11, 3 to 8) so that several formats are read.
  ContainerOptions Box(const std::string& password, std::uint8_t code = 7) const {
    ContainerOptions o = PasswordContainer(
        {SampleFile("letter.txt", "LETTER.TXT", letter, 1), SampleFile("blank.txt", "BLANK.TXT", "", 0)});
    o.password = password;
    o.formatCode = code;
    return o;
  }
  // The name may hold a folder, which must already exist, as the tests create it first; the full
  // path is returned as the command line takes it and as the output prints it.
  std::string Write(const std::string& name, const ContainerOptions& o) const {
    forge::WriteBinaryFile(root / name, forge::ForgeContainer(o));
    return (root / name).string();
  }
  // Each call rewrites the same pw.txt, so a path got earlier reads the newest lines from then on.
  std::string Passwords(const std::string& lines) const {
    WriteFileBytes(root / "pw.txt", lines);
    return (root / "pw.txt").string();
  }
  // One JSON document per newline-ended line of output; a line that is not JSON throws from parse
  // and fails the test.
  static std::vector<nlohmann::json> Lines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
};

TEST_F(CliBatch, EachContainerOnALineThenTheSummaryAndTheWorstStatus) {
  const std::string a = Write("a.tmr", Box("open sesame"));
  const std::string b = Write("b.tmr", Box("other pw", 8));
  const std::string unknown = Write("unknown.tmr", Box("nobody knows"));
  const std::string whole = BinaryBytes(Box("open sesame"));
  // Only the first 30 bytes of a whole container, so the reading runs out of data before the files
  // are listed.
  WriteFileBytes(root / "cut.tmr", whole.substr(0, 30));
  const std::string cut = (root / "cut.tmr").string();
  // Lines tried in turn: "no" opens none, a.tmr needs the second line and b.tmr the third;
  // unknown.tmr matches none.
  const std::string pw = Passwords("no\nopen sesame\nother pw\n");

  // A wrong password alone fails a check: status 1.
  CliResult r = Run({"test", a, unknown, b, "--password-file", pw});
  EXPECT_EQ(r.status, 1) << r.err;
  // One line per container in the order given, then the count of ok and failed.
  EXPECT_EQ(r.out, a + ": 2 files decrypted.\n" + unknown + ": failed: Password is incorrect\n" + b +
                       ": 2 files decrypted.\n3 containers tested: 2 ok, 1 failed\n");
  EXPECT_EQ(r.err, "") << "the wrong tries before the right line are not told";

  // Bad input is worse than a failed check: status 2, and the walk through the list goes on.
  r = Run({"test", cut, unknown, a, "--password-file", pw});
  EXPECT_EQ(r.status, 2);
  // The cut one says what a single test of it says, then why it failed.
  const CliResult single = Run({"test", cut, "--password-file", Passwords("open sesame\n")});
  EXPECT_EQ(single.out, "0 files decrypted.\n");
  // The cut container gets two lines, the count a single test prints and then the failure, and it
  // is counted as failed.
  EXPECT_EQ(r.out, cut + ": 0 files decrypted.\n" + cut + ": failed: Unexpected end of file reached.\n" + unknown +
                       ": failed: Password is incorrect\n" + a +
                       ": 2 files decrypted.\n3 containers tested: 1 ok, 2 failed\n");
  // Standard error carries only what the single test of cut.tmr writes; the wrong password of
  // unknown.tmr adds nothing there.
  EXPECT_EQ(r.err, single.err);
  EXPECT_EQ(r.err,
            "Unexpected end of file reached.\nt3decrypt-cli: the listing of 'cut.tmr' ended early: 0 of 2 files "
            "listed\n");
}

TEST_F(CliBatch, JsonLinesOnePerContainerThenTheSummary) {
  const std::string a = Write("a.tmr", Box("open sesame"));
  const std::string unknown = Write("unknown.tmr", Box("nobody knows"));
  const CliResult r = Run({"test", "--json", a, unknown, "--password-file", Passwords("open sesame\n")});
  EXPECT_EQ(r.status, 1);
  const std::vector<nlohmann::json> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3U) << r.out;
  EXPECT_EQ(lines[0]["command"], "test");
  EXPECT_EQ(lines[0]["path"], a);
  EXPECT_EQ(lines[0]["status"], 0);
  EXPECT_EQ(lines[0]["decrypted"], 2);
  EXPECT_EQ(lines[0]["files"][0]["status"], "ok");
  // The same fields as the one document of a single test.
  nlohmann::json single =
      nlohmann::json::parse(Run({"test", "--json", a, "--password-file", Passwords("open sesame\n")}).out);
  // A line for a whole file carries its path and a null line; with these two fields set, the
  // single document must equal it field for field.
  single["path"] = a;
  single["line"] = nullptr;
  EXPECT_EQ(lines[0], single);
  EXPECT_EQ(lines[1]["status"], 1);
  EXPECT_EQ(lines[1]["error"]["kind"], "wrong-password");
  // The summary line takes the worst status of the containers and the message of the failed one.
  EXPECT_EQ(lines[2]["summary"], nlohmann::json::parse(R"({"containers": 2, "ok": 1, "failed": 1})"));
  EXPECT_EQ(lines[2]["status"], 1);
  EXPECT_EQ(lines[2]["error"]["message"], "Password is incorrect");
}

TEST_F(CliBatch, TwoAtATimeTellWhatOneAtATimeTells) {
  std::vector<std::string> args{"test"};
  // Every third container (i = 0, 3, 6, 9) has a password not in the file, so four of twelve fail
  // and both runs end with status 1.
  for (int i = 0; i < 12; ++i)
    args.push_back(Write("box" + std::to_string(i) + ".tmr",
                         Box(i % 3 == 0 ? "nobody knows" : "open sesame", static_cast<std::uint8_t>(3 + i % 6))));
  args.insert(args.end(), {"--password-file", Passwords("open sesame\n")});
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    std::vector<std::string> one = args;
    if (json) one.emplace_back("--json");
    std::vector<std::string> two = one;
    // With two jobs, the output must match one job byte for byte, whatever order the containers
    // finish in.
    two.insert(two.end(), {"-j", "2"});
    const CliResult r1 = Run(one);
    const CliResult r2 = Run(two);
    EXPECT_EQ(r1.out, r2.out);
    EXPECT_EQ(r1.err, r2.err);
    EXPECT_EQ(r1.status, 1);
    EXPECT_EQ(r2.status, 1);
  }
}

TEST_F(CliBatch, ARecipientTriesThePasswordLinesInTurn) {
  // The keyring holds Ann's record, and pub.tmr is made for that recipient with an empty password
  // and format code 11.
  forge::WriteKeyRingFile(root / "ring.tpk", {Ann().record});
  ContainerOptions o = Box("");
  o.formatCode = 11;
  o.recipients = {Ann().record};
  const std::string pub = Write("pub.tmr", o);
  const std::string priv = Write("priv.tmr", Box("open sesame"));
  const CliResult r = Run({"test", pub, priv, "--keyring", (root / "ring.tpk").string(), "--password-file",
                           Passwords("open sesame\nann's pw\n")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            pub + ": 2 files decrypted.\n" + priv + ": 2 files decrypted.\n2 containers tested: 2 ok, 0 failed\n");
}

TEST_F(CliBatch, WhatAScanFoundIsTestedAndDecrypted) {
  fs::create_directories(root / "found" / "mail");
  // No extension: the scan must find the container by its bytes.
  Write("found/report", Box("open sesame"));
  ContainerOptions mail = Box("open sesame", 6);
  mail.form = forge::ContainerForm::Armor;
  for (int i = 0; i < 150; ++i) mail.armor.preamble.push_back("X-Header-" + std::to_string(i) + ": value");
  WriteFileBytes(root / "found" / "mail" / "saved.eml", forge::ForgeContainer(mail).ArmorText() + "\nregards\n");
  // No container is in notes.txt, so it appears in no output line.
  WriteFileBytes(root / "found" / "notes.txt", "nothing here\n");
  const CliResult scan = Run({"scan", "--json", (root / "found").string()});
  ASSERT_EQ(scan.status, 0) << scan.err;
  WriteFileBytes(root / "scan.jsonl", scan.out);
  const std::string list = (root / "scan.jsonl").string();
  const std::string pw = Passwords("open sesame\n");

  const CliResult tested = Run({"test", "--from-scan", list, "--password-file", pw});
  EXPECT_EQ(tested.status, 0) << tested.err;
  // saved.eml comes before report, and its line names where the block begins in the mail.
  EXPECT_EQ(tested.out, (root / "found/mail/saved.eml").string() + ", line 151: 2 files decrypted.\n" +
                            (root / "found/report").string() +
                            ": 2 files decrypted.\n2 containers tested: 2 ok, 0 failed\n");

  fs::create_directory(root / "out");
  // Two jobs need --overwrite all or none as well as a password file, or the run is refused as a
  // usage error.
  const CliResult decrypted = Run({"decrypt", "--from-scan", list, "-o", (root / "out").string(), "--password-file", pw,
                                   "-j", "2", "--overwrite", "none"});
  EXPECT_EQ(decrypted.status, 0) << decrypted.err;
  // Each container's files go into a directory named after its file without the extension: saved
  // from saved.eml.
  EXPECT_EQ(EntryNames(root / "out"), (std::vector<std::string>{"report", "saved"}));
  EXPECT_EQ(ReadFileBytes(root / "out" / "saved" / "letter.txt"), letter);
  EXPECT_EQ(ReadFileBytes(root / "out" / "report" / "letter.txt"), letter);
  EXPECT_EQ(ReadFileBytes(root / "out" / "report" / "blank.txt"), "");
}

TEST_F(CliBatch, DecryptEachPutsSameNamedContainersApart) {
  fs::create_directories(root / "x");
  fs::create_directories(root / "y");
  const std::string one = Write("x/box.tmr", Box("open sesame"));
  const std::string two = Write("y/box.tmr", Box("open sesame"));
  const std::string bad = (root / "bad.tmr").string();
  // Five bytes of no known format: the container fails as bad input, status 2, and the others
  // still run.
  WriteFileBytes(bad, "TMRX\x63");
  const CliResult r = Run({"decrypt", "--each", one, two, bad, "--password-file", Passwords("open sesame\n")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, one + ": 2 files decrypted.\n" + two + ": 2 files decrypted.\n" + bad +
                       ": failed: Unrecognized format in bad.tmr\n3 containers decrypted: 2 ok, 1 failed\n");
  // The second box.tmr gets box-2 so it does not mix with the first; the bad container leaves no
  // directory.
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"box", "box-2"})) << "no empty directory for the bad one";
  EXPECT_EQ(ReadFileBytes(work / "box-2" / "letter.txt"), letter);
}

TEST_F(CliBatch, UsageOfTheSeveralContainerForm) {
  const std::string a = Write("a.tmr", Box("open sesame"));
  const std::string pw = Passwords("open sesame\n");
  // Each case is refused before any work, with status 2 and nothing on standard output.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"test", a, a, "-j", "2"},
       "-j/--jobs above 1 needs --password-file, --password-fd or --password-env: two containers cannot ask at once"},
      {{"decrypt", "--each", a, a, "-j", "2", "--password-file", pw},
       "-j/--jobs above 1 needs --overwrite all or none: two containers cannot ask at once"},
      {{"test", a, "-", "--password-file", pw}, "standard input can be one container only, not one of several"},
      {{"test", a, "-j", "2", "--password-file", pw}, "-j/--jobs is for several containers"},
      {{"decrypt", "--each", a, a, "--stdout", "--password-file", pw},
       "--stdout writes one file: it cannot take several containers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "t3decrypt-cli: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
  }
  // A valid JSON line, but of the list command, so the file is refused at its first line.
  WriteFileBytes(root / "not-a-scan", "{\"command\": \"list\"}\n");
  const CliResult r = Run({"test", "--from-scan", (root / "not-a-scan").string(), "--password-file", pw});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: '" + (root / "not-a-scan").string() + "' line 1 is not a line of scan --json\n");
}

}  // namespace
}  // namespace tamrel::test
