// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli's general options end to end: -V, -q (errors only), -v (each file's outcome),
// --no-progress, and "--" before operands that start with a dash, for every command.
#include <gtest/gtest.h>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "cli/ProgressLine.h"

namespace tamrel::test {
namespace {

// Each test starts with box.tmr under root, holding notes.txt and a 3000-byte image.bin with
// correct CRCs, and with pw.txt holding the sample password. Tests that need a damaged or larger
// container call MakeBox again.
struct CliOptions : CliFixture {
  std::filesystem::path box = root / "box.tmr";
  // The path is kept as a string because it is passed straight into argument lists after
  // --password-file.
  std::string pw = (root / "pw.txt").string();

  CliOptions() {
    // The password file holds the sample password followed by a line feed, the way a typed line
    // would end.
    WriteFileBytes(pw, std::string(kSamplePassword) + "\n");
    MakeBox(box, false);
  }

  // Writes a password container with notes.txt, stored with method 1, and image.bin, which is
  // imageSize 'x' bytes stored with method 0. Only image.bin can carry the bad CRC. For example,
  // 3u << 20 gives a 3145728-byte image.
  static void MakeBox(const std::filesystem::path& path, bool badCrc, std::size_t imageSize = 3000) {
    forge::ForgeFile image = SampleFile("image.bin", "IMAGE.BIN", std::string(imageSize, 'x'), 0);
    image.damage.badCrc = badCrc;
    WriteFileBytes(
        path, BinaryBytes(PasswordContainer({SampleFile("notes.txt", "NOTES.TXT", "Meeting at noon.\n", 1), image})));
  }
};

TEST_F(CliOptions, ShortVersionFlag) {
  const CliResult r = Run({"-V"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "t3decrypt-cli 1.01\n");
}

// A file already in work makes decrypt keep it without asking. The test checks that -q silences
// that notice and the count, in front of the command or after it.
TEST_F(CliOptions, QuietKeepsOnlyErrors) {
  MakeBox(root / "crc.tmr", true);
  WriteFileBytes(work / "notes.txt", "old notes");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The three cases show success with empty output, a CRC failure whose single line survives -q,
  // and a usage failure with status 2 whose message survives -q.
  const std::vector<Case> cases = {
      // The count of files and the kept file's notice are gone.
      {{"-q", "decrypt", box.string(), "--password-file", pw}, 0, ""},
      {{"test", "--quiet", (root / "crc.tmr").string(), "--password-file", pw}, 1, "CRC-32 failure for image.bin\n"},
      {{"-q", "test", box.string(), "--password-file", (root / "absent.txt").string()},
       2,
       "t3decrypt-cli: cannot open password file '" + (root / "absent.txt").string() +
           "': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    // args[1] is "decrypt", "--quiet" and "test" in the three cases, so each trace label is
    // distinct.
    SCOPED_TRACE(c.args[1]);
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // The kept notes.txt is unchanged, which shows that only output was silenced. image.bin was
  // still written in full.
  EXPECT_EQ(ReadFileBytes(work / "notes.txt"), "old notes");
  EXPECT_EQ(ReadFileBytes(work / "image.bin"), std::string(3000, 'x'));
}

// With -v, one line per file goes to standard error after the error summary, while the count of
// decrypted files stays on standard output.
TEST_F(CliOptions, VerboseTellsEachFilesOutcomeBeforeTheCount) {
  MakeBox(root / "crc.tmr", true);
  const CliResult tested = Run({"test", "-v", (root / "crc.tmr").string(), "--password-file", pw});
  EXPECT_EQ(tested.status, 1);
  EXPECT_EQ(tested.out, "2 files decrypted.\n");
  EXPECT_EQ(tested.err,
            "CRC-32 failure for image.bin\n1 of 2 files failed the CRC-32 check.\nnotes.txt: OK\nimage.bin: CRC-32 "
            "failure\n");

  // The existing notes.txt brings back the overwrite question. With no terminal it is answered
  // "Not overwritten", and -v then reports that file as skipped.
  WriteFileBytes(work / "notes.txt", "old notes");
  const CliResult kept = Run({"--verbose", "decrypt", box.string(), "--password-file", pw});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, "1 file decrypted.\n");
  EXPECT_EQ(kept.err,
            "notes.txt already exists.  Overwrite? Not overwritten.\n"
            "notes.txt: skipped, the existing file was kept\nimage.bin: OK\n");

  // With --stdout, standard output carries only the file's bytes. The per-file line and the count
  // therefore both move to standard error.
  const CliResult streamed = Run({"decrypt", box.string(), "image.bin", "--stdout", "-v", "--password-file", pw});
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_EQ(streamed.out, std::string(3000, 'x'));
  EXPECT_EQ(streamed.err, "image.bin: OK, written to standard output\n1 file decrypted.\n");
}

// The bar is drawn only on a terminal that can redraw a line, and not with --no-progress or -q.
TEST_F(CliOptions, NoProgressDrawsNothingOnTheTerminal) {
  // A 3 MiB image gives the progress bar data to advance over.
  MakeBox(box, false, 3u << 20);
  struct Case {
    std::vector<std::string> extra;
    bool drawn;
  };
  // Only the first case, with no extra option and the default environment, expects a bar. The
  // other three each turn it off in a different way.
  for (const Case& c :
       {Case{{}, true}, Case{{"--no-progress"}, false}, Case{{"-q"}, false}, Case{{"TERM=dumb"}, false}}) {
    SCOPED_TRACE(c.extra.empty() ? "default" : c.extra[0]);
    CliCall call;
    call.args = {"test", box.string(), "--password-file", pw};
    // TERM=dumb is an environment setting rather than an argument, so it goes into env and the
    // arguments stay unchanged.
    if (!c.extra.empty() && c.extra[0] == "TERM=dumb")
      call.env.emplace_back("TERM", "dumb");
    else
      call.args.insert(call.args.end(), c.extra.begin(), c.extra.end());
    // Both output streams go to the pseudo-terminal, so a bar drawn on standard error shows up in
    // r.terminal.
    call.onTerminal = true;
    call.stderrOnTerminal = true;
    call.workDir = work;
    const CliResult r = CliProcess(call).Finish(std::chrono::seconds(60));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.terminal;
    // '%' serves as the sign of a drawn bar, because the normal output of test, "2 files
    // decrypted.", contains none.
    EXPECT_EQ(r.terminal.find('%') != std::string::npos, c.drawn) << r.terminal;
  }
}

// On a terminal of 40 columns every state of the bar fits in 39, the percentage only grows
// from one file to the next, and the bar is erased before a question and at the end.
TEST_F(CliOptions, ProgressFitsTheTerminalGrowsAndMakesWayForQuestions) {
  MakeBox(box, false, 3u << 20);
  const std::filesystem::path out = root / "out";
  std::filesystem::create_directory(out);
  // An older image.bin in the output directory forces the overwrite question partway through the
  // run.
  WriteFileBytes(out / "image.bin", "older image");
  CliCall call;
  call.args = {"decrypt", box.string(), "-o", out.string(), "--password-file", pw};
  call.onTerminal = true;
  call.stderrOnTerminal = true;
  call.terminalColumns = 40;
  call.workDir = work;
  CliProcess tool(call);
  // The test waits for the question before typing "y". Answering too early would send the answer
  // before the tool reads it.
  ASSERT_TRUE(tool.WaitForTerminal("Overwrite?"));
  tool.Type("y\n");
  const CliResult r = tool.Finish(std::chrono::seconds(60));
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.terminal;
  EXPECT_EQ(ReadFileBytes(out / "image.bin"), std::string(3u << 20, 'x'));

  // A carriage return followed by ESC [ K, which erases to the end of the line, is how the bar is
  // removed.
  const std::string erase = "\r\x1b[K";
  EXPECT_NE(r.terminal.find(erase + "image.bin already exists."), std::string::npos) << r.terminal;
  EXPECT_TRUE(r.terminal.ends_with(erase)) << r.terminal;
  std::string plain = r.terminal;
  // All ESC [ K sequences are stripped so that only \r and \n remain as separators between
  // successive bar states.
  for (std::size_t at = plain.find("\x1b[K"); at != std::string::npos; at = plain.find("\x1b[K")) plain.erase(at, 3);
  int last = -1;
  int bars = 0;
  std::size_t begin = 0;
  while (begin < plain.size()) {
    // Each segment ends at the next \r or \n. When neither follows, find returns npos, and min
    // clamps it to the end of the text.
    const std::size_t end = std::min(plain.find_first_of("\r\n", begin), plain.size());
    const std::string line = plain.substr(begin, end - begin);
    begin = end + 1;
    const std::size_t percent = line.find('%');
    // Only segments with both '[' and '%' count as bar states. The question line has no '%', so it
    // is skipped.
    if (line.find('[') == std::string::npos || percent == std::string::npos) continue;
    ++bars;
    EXPECT_LE(cli::TextColumns(line), 39U) << line;
    // The number is the word before the first '%'. For example, in "... 42%" rfind finds the
    // space, and stoi reads "42%" as 42.
    const int value = std::stoi(line.substr(line.rfind(' ', percent) + 1));
    EXPECT_GE(value, last) << line;
    last = value;
  }
  // At least two bar states must be seen, and the last one must reach 100.
  EXPECT_GE(bars, 2) << r.terminal;
  EXPECT_EQ(last, 100) << r.terminal;
}

// "--" ends the options, so operands may start with a dash.
TEST_F(CliOptions, DoubleDashBeforeOperandsThatStartWithADash) {
  // A relative operand is resolved in work, so "-box.tmr" names this copy.
  std::filesystem::copy_file(box, work / "-box.tmr");
  std::filesystem::create_directory(root / "out");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // Each command is covered, and options come before "--" while the operands that start with a
  // dash come after it.
  const std::vector<Case> cases = {
      {{"list", "--", "-box.tmr"}, "2 files in -box.tmr\n"},
      {{"test", "--password-file", pw, "--", "-box.tmr"}, "2 files decrypted.\n"},
      {{"decrypt", "-o", (root / "out").string(), "--password-file", pw, "--", "-box.tmr", "notes.txt"},
       "1 file decrypted.\n"},
      {{"keys", "create", "--", "-new.tpk"}, "0 keys in -new.tpk\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    // starts_with is used because list goes on to print file lines after its first line.
    EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
  }
  // Only notes.txt was named on the decrypt command line, so it is the only file in out.
  EXPECT_EQ(EntryNames(root / "out"), std::vector<std::string>{"notes.txt"});
  EXPECT_TRUE(std::filesystem::exists(work / "-new.tpk"));
  // Without "--" such a name is an unknown option.
  EXPECT_EQ(Run({"list", "-box.tmr"}).status, 2);
}

}  // namespace
}  // namespace tamrel::test
