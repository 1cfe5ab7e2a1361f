// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli tells a failure of the system the way Unix tools do: its name, the file as the
// user named it, and the system's reason; the JSON document keeps the system's own message and
// the error number.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <nlohmann/json.hpp>

#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "forge/KeyForge.h"

namespace tamrel::test {
namespace {

TEST(CliMessages, MissingFilesAreToldWithTheNameGivenAndTheSystemsReason) {
  TempDir root;
  const std::filesystem::path work = root / "work";
  std::filesystem::create_directory(work);
  forge::WriteKeyRingFile(root / "empty.tpk", {});
  const std::string absent = (root / "absent").string();
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the file the message names
  };
  const std::vector<Case> cases = {
      {{"list", absent + ".tmr"}, absent + ".tmr"},
      {{"test", "--password-env", "PW", "--", "absent.tmr"}, "absent.tmr"},
      {{"keys", "list", absent + ".tpk"}, absent + ".tpk"},
      {{"keys", "import", (root / "empty.tpk").string(), absent + ".txt"}, absent + ".txt"},
      {{"verify", "letter.sig", "--keyring", "../absent.tpk", "--key", "0A11CE00"}, "../absent.tpk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    CliCall call;
    call.args = c.args;
    call.env = {{"PW", "pw"}};
    call.workDir = work;
    const CliResult r = RunCli(call);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "t3decrypt-cli: cannot open '" + c.named + "': No such file or directory\n");
  }

  CliCall call;
  call.args = {"list", "--json", absent + ".tmr"};
  call.workDir = work;
  const CliResult r = RunCli(call);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: cannot open '" + absent + ".tmr': No such file or directory\n");
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["error"]["message"], "Error opening absent.tmr");
  EXPECT_EQ(j["error"]["errno"], ENOENT);
}

// A write that fails names the output file as the user would find it, and the system's reason.
TEST(CliMessages, AFailedWriteNamesTheOutputFile) {
  TempDir root;
  const std::filesystem::path work = root / "work";
  std::filesystem::create_directory(work);
  std::filesystem::create_directory(root / "out");
  const std::filesystem::path box = root / "box.tmr";
  WriteFileBytes(box,
                 BinaryBytes(PasswordContainer({SampleFile("image.bin", "IMAGE.BIN", std::string(20000, 'x'), 0)})));
  WriteFileBytes(root / "pw.txt", kSamplePassword);
  CliCall call;
  call.args = {"decrypt", box.string(), "-o", "../out", "--password-file", (root / "pw.txt").string()};
  call.workDir = work;
  // The tool's files may not grow past 4096 bytes, and the signal that would end it is
  // ignored: its writes fail with EFBIG. Both are inherited by the tool only.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  CliProcess tool(call);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  const CliResult r = tool.Finish();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t3decrypt-cli: cannot write '../out/image.bin': File too large\n");
  EXPECT_TRUE(std::filesystem::is_empty(root / "out"));
}

}  // namespace
}  // namespace tamrel::test
