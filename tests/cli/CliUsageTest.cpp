// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli's usage errors end to end: options that exclude each other, malformed key IDs,
// missing files, unusable or empty password sources, an existing export file and standard input
// asked to carry two things each end with status 2 and a message naming the problem, before
// anything is written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "forge/KeyForge.h"

namespace tamrel::test {
namespace {

// The box holds one stored file, notes.txt, under kSamplePassword, and the ring holds only Ann's
// key.
struct CliUsage : CliFixture {
  std::filesystem::path box = root / "box.tmr";
  std::filesystem::path ring = root / "ring.tpk";

  CliUsage() {
    WriteFileBytes(box, BinaryBytes(PasswordContainer({SampleFile("notes.txt", "NOTES.TXT", "hi\n", 0)})));
    forge::WriteKeyRingFile(ring, {Ann().record});
  }
};

TEST_F(CliUsage, EachUsageErrorEndsWithTwoAndNamesTheProblem) {
  // pw.txt holds the box's password, so a case that reached decryption would not fail on the
  // password.
  WriteFileBytes(root / "pw.txt", "open sesame\n");
  WriteFileBytes(root / "empty.txt", "");
  // old.txt and the empty out directory are checked after all cases, to show that no case wrote to
  // them.
  WriteFileBytes(root / "old.txt", "keep me");
  std::filesystem::create_directory(root / "out");
  const std::string pw = (root / "pw.txt").string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::vector<std::pair<std::string, std::string>> env = {};
    // When set, RunCli gives the tool an empty pipe on descriptor 5, for the --password-fd 5 case.
    bool fdPipe = false;  // descriptor 5 is an empty pipe
  };
  // The shared end of every malformed-key-ID message. Each case puts the option's name before it,
  // as in "(--key".
  const std::string keyIdForm = "): give 8 hexadecimal digits, with or without the sign, such as -0A11CE00\n";
  // Each case gives the arguments, the exact standard error and, optionally, environment and pipe.
  // The ID "-0A11\x1b[0m" must come back with the escape byte written as the four characters \x1b,
  // so control bytes are never echoed raw. "-0000070" has 7 digits and "0A11CE0G" a non-hex digit.
  const std::vector<Case> cases = {
      {{"decrypt", box.string(), "notes.txt", "--stdout", "-o", (root / "out").string(), "--password-file", pw},
       "t3decrypt-cli: --stdout and -o/--output exclude each other: the one file goes to standard output\n"},
      {{"decrypt", box.string(), "--key=xyz", "--password-file", pw},
       "t3decrypt-cli: malformed key ID 'xyz' (--key" + keyIdForm},
      {{"test", box.string(), "--trustee=-0000070", "--password-file", pw},
       "t3decrypt-cli: malformed key ID '-0000070' (--trustee" + keyIdForm},
      {{"test", box.string(), "--verify-with", ring.string() + ":0A11CE00x", "--password-file", pw},
       "t3decrypt-cli: malformed key ID '0A11CE00x' (--verify-with" + keyIdForm},
      {{"test", box.string(), "--verify-with", "ring.tpk", "--password-file", pw},
       "t3decrypt-cli: --verify-with takes RING:KEYID, not 'ring.tpk'\n"},
      {{"verify", "letter.sig", "--keyring", ring.string(), "--key", "0A11CE0G"},
       "t3decrypt-cli: malformed key ID '0A11CE0G' (--key" + keyIdForm},
      {{"keys", "delete", ring.string(), "--", "+0A11CE00", "-0A11\x1b[0m"},
       "t3decrypt-cli: malformed key ID '-0A11\\x1b[0m' (KEYID" + keyIdForm},
      {{"list", box.string(), "--settings", (root / "absent.ini").string()},
       "t3decrypt-cli: cannot open settings file '" + (root / "absent.ini").string() +
           "': No such file or directory\n"},
      {{"--settings", (root / "out").string(), "list", box.string()},
       "t3decrypt-cli: cannot open settings file '" + (root / "out").string() + "': Is a directory\n"},
      {{"keys", "export", ring.string(), "0A11CE00", "-o", (root / "old.txt").string()},
       "t3decrypt-cli: '" + (root / "old.txt").string() + "' already exists: give --force to replace it\n"},
      {{"-q", "test", box.string(), "-v", "--password-file", pw},
       "t3decrypt-cli: -q/--quiet and -v/--verbose exclude each other\n"},
      {{"test", box.string(), "--password-env", "A", "--password-file", pw},
       "t3decrypt-cli: give only one of --password-file, --password-fd and --password-env\n"},
      {{"test", box.string(), "--password-file", (root / "absent.txt").string()},
       "t3decrypt-cli: cannot open password file '" + (root / "absent.txt").string() +
           "': No such file or directory\n"},
      {{"test", box.string(), "--password-fd", "99"}, "t3decrypt-cli: --password-fd 99: Bad file descriptor\n"},
      {{"test", box.string(), "--password-fd=-1"}, "t3decrypt-cli: --password-fd -1: not a file descriptor\n"},
      // Empty sources are found when the password is needed.
      {{"test", box.string(), "--password-file", (root / "empty.txt").string()},
       "t3decrypt-cli: no password: '" + (root / "empty.txt").string() + "' is empty\n"},
      {{"test", box.string(), "--password-fd", "5"},
       "t3decrypt-cli: no password: file descriptor 5 is empty\n",
       {},
       true},
      {{"test", box.string(), "--password-env", "BOX_PW"},
       "t3decrypt-cli: no password: the environment variable BOX_PW is empty\n",
       {{"BOX_PW", ""}}},
      // Standard input is read once, so it carries one thing; "-" is refused where a file is read
      // more than once or is a directory.
      {{"test", "-", "--password-fd", "0"},
       "t3decrypt-cli: standard input can carry only one thing, not both the container and the passwords\n"},
      {{"list", "-", "--password-file", "-"},
       "t3decrypt-cli: standard input can carry only one thing, not both the container and the passwords\n"},
      {{"verify", "-", "--document", "-", "--keyring", ring.string()},
       "t3decrypt-cli: standard input can carry only one thing, not both the signature and the document\n"},
      {{"test", box.string(), "--keyring", "-", "--password-file", pw},
       "t3decrypt-cli: a key ring cannot be read from standard input: name its file\n"},
      {{"keys", "list", "-"}, "t3decrypt-cli: a key ring cannot be read from standard input: name its file\n"},
      {{"decrypt", box.string(), "-o", "-", "--password-file", pw},
       "t3decrypt-cli: -o/--output takes a directory: give --stdout to write a file to standard output\n"},
      {{"--settings", "-", "list", box.string()},
       "t3decrypt-cli: the settings file cannot be read from standard input: name it\n"},
      // What the parser finds wrong is told the same way, with where to look.
      {{"decrypt"}, "t3decrypt-cli: CONTAINER is required\nTry 't3decrypt-cli --help' for more information.\n"},
      {{"decrypt", box.string(), "--overwrite", "maybe"},
       "t3decrypt-cli: --overwrite: maybe not in {ask,all,none}\nTry 't3decrypt-cli --help' for more information.\n"},
  };
  // Builds the CliCall directly rather than through Run, so env and fdPipe can be set per case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    CliCall call;
    call.args = c.args;
    call.env = c.env;
    call.fdPipe = c.fdPipe;
    call.workDir = work;
    const CliResult r = RunCli(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    // Nothing may appear in the working directory, so a usage error must stop the command before
    // any output file is made.
    EXPECT_TRUE(EntryNames(work).empty());
  }
  EXPECT_EQ(ReadFileBytes(root / "old.txt"), "keep me");
  EXPECT_TRUE(std::filesystem::is_empty(root / "out"));
}

TEST_F(CliUsage, ExportReplacesAnExistingFileOnlyWithForce) {
  const std::filesystem::path out = root / "ann.txt";
  WriteFileBytes(out, "keep me");
  CliCall call;
  call.args = {"keys", "export", ring.string(), "0A11CE00", "-o", out.string()};
  call.workDir = work;
  // Without --force an existing export file is refused with status 2 and left as it was.
  const CliResult refused = RunCli(call);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(ReadFileBytes(out), "keep me");

  call.args.push_back("--force");
  const CliResult forced = RunCli(call);
  ASSERT_EQ(forced.status, 0) << forced.err;
  // Without -o the export goes to standard output. The test compares it with what --force wrote to
  // the file.
  call.args = {"keys", "export", ring.string(), "0A11CE00"};
  const CliResult shown = RunCli(call);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("Begin TmrKey"), std::string::npos) << shown.out;
  EXPECT_EQ(ReadFileBytes(out), shown.out);
}

// A link where the export file goes is not followed, even with --force.
TEST_F(CliUsage, ExportNeverWritesThroughALink) {
  // link.txt points at target.txt, which must stay "keep me" even though --force is given.
  WriteFileBytes(root / "target.txt", "keep me");
  std::filesystem::create_symlink(root / "target.txt", root / "link.txt");
  CliCall call;
  call.args = {"keys", "export", ring.string(), "0A11CE00", "-o", (root / "link.txt").string(), "--force"};
  call.workDir = work;
  const CliResult r = RunCli(call);
  EXPECT_EQ(r.status, 2);
  // ends_with is used because standard error may hold text before the message. The message is
  // strerror's text for ELOOP.
  EXPECT_TRUE(r.err.ends_with("t3decrypt-cli: cannot write '" + (root / "link.txt").string() +
                              "': Too many levels of symbolic links\n"))
      << r.err;
  EXPECT_EQ(ReadFileBytes(root / "target.txt"), "keep me");
}

// Every help text fits a terminal of 80 columns.
TEST_F(CliUsage, EveryHelpFitsEightyColumns) {
  // The empty argument list gives the top-level help.
  const std::vector<std::vector<std::string>> commands = {
      {},
      {"list"},
      {"decrypt"},
      {"test"},
      {"verify"},
      {"keys"},
      {"keys", "list"},
      {"keys", "create"},
      {"keys", "import"},
      {"keys", "export"},
      {"keys", "delete"},
  };
  // Takes args by value, so --help is appended to a copy and commands stays unchanged.
  for (std::vector<std::string> args : commands) {
    args.emplace_back("--help");
    CliCall call;
    call.args = args;
    call.workDir = work;
    const CliResult r = RunCli(call);
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: t3decrypt-cli"), std::string::npos);
    std::size_t begin = 0;
    // begin is moved past each newline inside the find call, so end - begin is a line's length
    // without its '\n'. For "ab\ncd\n" the two lengths are 2 and 2. A last line with no trailing
    // newline is not checked.
    for (std::size_t end = r.out.find('\n'); end != std::string::npos; end = r.out.find('\n', begin = end + 1))
      EXPECT_LE(end - begin, 80U) << r.out.substr(begin, end - begin);
  }
}

// A usage error of a command asked for JSON still gives its one document, with kind "usage".
TEST_F(CliUsage, UsageErrorsOfJsonCommandsGiveADocument) {
  WriteFileBytes(root / "pw.txt", "open sesame\n");
  const std::string pw = (root / "pw.txt").string();
  // Conflicting password sources, an unknown option, --stdout against -o-free decrypt with --json,
  // and a missing settings file. Each must give one JSON document on standard output and a message
  // on standard error.
  const std::vector<std::vector<std::string>> cases = {
      {"test", "--json", box.string(), "--password-file", pw, "--password-env", "PW"},
      {"list", "--json", "--no-such-option", box.string()},
      {"decrypt", "--json", box.string(), "--stdout", "notes.txt", "--password-file", pw},
      {"--settings", (root / "none.ini").string(), "keys", "list", "--json", ring.string()},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const CliResult r = Run(args);
    EXPECT_EQ(r.status, 2);
    nlohmann::json j;
    // parse throws unless standard output is exactly one JSON document, so empty output or extra
    // text fails here.
    ASSERT_NO_THROW(j = nlohmann::json::parse(r.out)) << r.out;
    EXPECT_EQ(j["status"], 2);
    EXPECT_EQ(j["error"]["kind"], "usage");
    EXPECT_FALSE(r.err.empty());
  }
  // Without --json a usage error prints nothing on standard output.
  EXPECT_EQ(Run({"list", "--no-such-option", box.string()}).out, "");
}

}  // namespace
}  // namespace tamrel::test
