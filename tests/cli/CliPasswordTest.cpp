// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli asks on its controlling terminal, never on standard input: the password typed
// there with echo off while the container comes through a pipe, Ctrl-C at the prompt, the
// overwrite question; and a password descriptor whose writer keeps it open is read line by line.
#include <gtest/gtest.h>
#include <signal.h>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"

namespace tamrel::test {
namespace {

struct CliPassword : CliFixture {
  const std::string notes = "Meeting at noon.\n";

  std::string Container() const {
    return BinaryBytes(PasswordContainer({SampleFile("notes.txt", "NOTES.TXT", notes, 1)}));
  }

  CliCall FromPipeOnTerminal(std::vector<std::string> args) const {
    CliCall call = Call(std::move(args), Container());
    call.stdinPipe = true;
    call.onTerminal = true;
    return call;
  }
};

TEST_F(CliPassword, PromptReadsTheTerminalWithEchoOffWhileTheContainerComesFromAPipe) {
  CliProcess tool(FromPipeOnTerminal({"test", "-"}));
  ASSERT_TRUE(tool.WaitForTerminal("Password for ")) << "no prompt on the terminal";
  ASSERT_TRUE(tool.WaitForTerminal("): "));
  tool.Type("open sesame\n");
  const CliResult r = tool.Finish(std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut) << r.terminal;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 file decrypted.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.terminal.find("open sesame"), std::string::npos) << "the password was echoed: " << r.terminal;
  EXPECT_TRUE(r.terminal.starts_with("Password for ")) << r.terminal;
  // Enter still moves to the next line.
  EXPECT_TRUE(r.terminal.ends_with("): \r\n")) << r.terminal;
}

TEST_F(CliPassword, CtrlCAtThePromptCancels) {
  CliProcess tool(FromPipeOnTerminal({"test", "-"}));
  ASSERT_TRUE(tool.WaitForTerminal("): ")) << "no prompt on the terminal";
  tool.Type("open ses\x03");
  const CliResult r = tool.Finish(std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut) << r.terminal;
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  EXPECT_TRUE(r.err.ends_with("t3decrypt-cli: interrupted\n")) << r.err;
  EXPECT_EQ(r.terminal.find("open ses"), std::string::npos) << r.terminal;
}

TEST_F(CliPassword, OverwriteQuestionIsAskedOnTheTerminal) {
  WriteFileBytes(root / "pw.txt", "open sesame\n");
  WriteFileBytes(work / "notes.txt", "old notes");
  CliCall call = FromPipeOnTerminal({"decrypt", "-", "--password-file", (root / "pw.txt").string()});
  CliProcess tool(call);
  ASSERT_TRUE(tool.WaitForTerminal("[c]ancel: ")) << "no question on the terminal";
  tool.Type("y\n");
  const CliResult r = tool.Finish(std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut) << r.terminal;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(work / "notes.txt"), notes);
  EXPECT_TRUE(r.terminal.starts_with("notes.txt already exists.")) << r.terminal;
  EXPECT_TRUE(r.terminal.ends_with("[c]ancel: y\r\n")) << r.terminal;
}

// The writer of the descriptor keeps it open after the line: the tool takes the line and goes
// on instead of waiting for the end of the pipe.
TEST_F(CliPassword, PasswordDescriptorKeptOpenIsReadLineByLine) {
  WriteFileBytes(root / "box.tmr", Container());
  CliCall call;
  call.args = {"test", (root / "box.tmr").string(), "--password-fd", "5"};
  call.fdText = "open sesame\nnot for this run\n";
  call.fdKeptOpen = true;
  call.workDir = work;
  const CliResult r = CliProcess(call).Finish(std::chrono::seconds(20));
  ASSERT_FALSE(r.timedOut) << "waited for the end of the descriptor";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 file decrypted.\n");
}

}  // namespace
}  // namespace tamrel::test
