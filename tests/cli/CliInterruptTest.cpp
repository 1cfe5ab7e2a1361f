// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C, SIGTERM and SIGHUP during a large decryption act as Cancel: exit 128 + the signal, no
// partial file in the destination or in $TMPDIR, and the existing file that was being replaced
// stays as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "CliProcess.h"
#include "Descriptors.h"
#include "TempDir.h"
#include "forge/ContainerForge.h"

namespace tamrel::test {
namespace {

struct Stop {
  int signal;
  bool json;  // the --json document must give the same status as the exit
};

class CliStopSignal : public ::testing::TestWithParam<Stop> {};

TEST_P(CliStopSignal, DuringDecryptionLeavesNoPartialFileAndKeepsTheExistingOne) {
  const int signal = GetParam().signal;
  const bool json = GetParam().json;
  TempDir root(true);
  const std::filesystem::path work = root / "work";
  const std::filesystem::path tmp = root / "tmp";
  std::filesystem::create_directory(work);
  std::filesystem::create_directory(tmp);
  forge::ContainerOptions o;
  o.formatCode = 7;
  o.password = "pw";
  forge::ForgeFile big;
  big.longName = "big.bin";
  big.shortName = "BIG.BIN";
  big.method = 0;
  big.generator = forge::PseudoRandomContent(5);
  big.generatedSize = 24u << 20;
  o.files = {big};
  forge::ForgeContainerToDisk(o, root / "big.tmr");
  WriteFileBytes(work / "big.bin", "the old big.bin");
  WriteFileBytes(root / "pw.txt", "pw");

  // The container comes through a pipe, so a spool of it is kept in $TMPDIR as well.
  CliCall call;
  call.args = {"decrypt", "-", "--overwrite", "all", "--password-file", (root / "pw.txt").string()};
  if (json) call.args.push_back("--json");
  call.stdinText = ReadFileBytes(root / "big.tmr");
  call.stdinPipe = true;
  call.env = {{"TMPDIR", tmp.string()}};
  call.workDir = work;
  CliProcess process(call);
  // Stop it once the decrypted data has started to land beside the existing file, in a file
  // that has no name yet.
  bool writing = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    writing = !UnnamedFilesIn(process.Pid(), work).empty();
    if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(writing) << "the decryption never started";
  ::kill(process.Pid(), signal);
  const CliResult r = process.Finish();

  EXPECT_EQ(r.status, 128 + signal) << r.err;
  EXPECT_FALSE(r.signalled);
  if (json) {
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["status"], 128 + signal);
    EXPECT_EQ(j["error"]["kind"], "cancelled");
    EXPECT_EQ(j["decrypted"], 0);
    EXPECT_EQ(r.err, "0 files decrypted.\nDecryption was cancelled.\nt3decrypt-cli: interrupted\n");
  } else {
    EXPECT_EQ(r.out, "0 files decrypted.\nDecryption was cancelled.\n");
    EXPECT_EQ(r.err, "t3decrypt-cli: interrupted\n");
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(work)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big.bin"});
  EXPECT_EQ(ReadFileBytes(work / "big.bin"), "the old big.bin");
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

std::string SignalName(const ::testing::TestParamInfo<Stop>& info) {
  const int signal = info.param.signal;
  const std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
  return info.param.json ? name + "WithJson" : name;
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignal,
                         ::testing::Values(Stop{SIGINT, false}, Stop{SIGTERM, false}, Stop{SIGHUP, false},
                                           Stop{SIGTERM, true}),
                         SignalName);

}  // namespace
}  // namespace tamrel::test
