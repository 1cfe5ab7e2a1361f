// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C during a large decryption acts as Cancel: exit 130, no partial file, and the existing
// file that was being replaced stays as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "CliProcess.h"
#include "TempDir.h"
#include "forge/ContainerForge.h"

namespace tamrel::test {
namespace {

TEST(CliInterrupt, CtrlCDuringDecryptionLeavesNoPartialFileAndKeepsTheExistingOne) {
  TempDir root(true);
  const std::filesystem::path work = root / "work";
  std::filesystem::create_directory(work);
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

  CliCall call;
  call.args = {"decrypt", (root / "big.tmr").string(), "--overwrite",
               "all",     "--password-file",           (root / "pw.txt").string()};
  call.workDir = work;
  CliProcess process(call);
  // Interrupt once the decrypted data has started to land beside the existing file.
  bool writing = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    for (const auto& e : std::filesystem::directory_iterator(work))
      if (e.path().filename() != "big.bin") writing = true;
    if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(writing) << "the decryption never started";
  ::kill(process.Pid(), SIGINT);
  const CliResult r = process.Finish();

  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(r.out, "0 files decrypted.\nDecryption was cancelled.\n");
  EXPECT_EQ(r.err, "Interrupted.\n");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(work)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big.bin"});
  EXPECT_EQ(ReadFileBytes(work / "big.bin"), "the old big.bin");
}

}  // namespace
}  // namespace tamrel::test
