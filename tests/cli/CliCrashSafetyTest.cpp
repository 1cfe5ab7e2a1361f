// SPDX-License-Identifier: GPL-3.0-or-later
// What a run leaves when the world changes under it or it dies: a file that appears in the
// destination while its namesake is decrypted is kept unless the user lets it be replaced; a
// run killed with SIGKILL leaves no plaintext anywhere; a crash writes no core file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "Descriptors.h"
#include "TempDir.h"
#include "forge/ContainerForge.h"

namespace tamrel::test {
namespace {

constexpr std::uint64_t kBigSize = 8u << 20;

struct CliCrashSafety : CliFixture {
  std::filesystem::path tmp = root / "tmp";
  std::string container;

  CliCrashSafety() {
    std::filesystem::create_directory(tmp);
    forge::ContainerOptions o;
    o.formatCode = 7;
    o.password = "pw";
    forge::ForgeFile big;
    big.longName = "big.bin";
    big.shortName = "BIG.BIN";
    big.method = 0;
    big.generator = forge::PseudoRandomContent(11);
    big.generatedSize = kBigSize;
    o.files = {big};
    forge::ForgeContainerToDisk(o, root / "big.tmr");
    container = ReadFileBytes(root / "big.tmr");
    WriteFileBytes(root / "pw.txt", "pw\n");
  }

  // The tool decrypts the container from a pipe that stops in the middle of the file's data.
  CliCall Paused(std::vector<std::string> extra) const {
    CliCall call = Call({"decrypt", "-", "--password-file", (root / "pw.txt").string()});
    call.args.insert(call.args.end(), extra.begin(), extra.end());
    call.stdinText = container;
    call.stdinPipe = true;
    call.stdinPauseAt = container.size() / 2;
    call.env = {{"TMPDIR", tmp.string()}};
    return call;
  }

  // Waits until the tool writes its output: an unnamed file open in the working directory.
  static bool WaitForOutput(const CliProcess& tool, const std::filesystem::path& directory) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!UnnamedFilesIn(tool.Pid(), directory).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

std::string BigContent() {
  std::string content(kBigSize, '\0');
  forge::PseudoRandomContent(11)(0, std::span(reinterpret_cast<std::uint8_t*>(content.data()), content.size()));
  return content;
}

// The answer given before the run (or none: there was no file) holds at the moment the output
// gets its name; a file that appeared meanwhile is replaced only when the user lets it be.
TEST_F(CliCrashSafety, AFileThatAppearsDuringTheRunIsReplacedOnlyWithLeave) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::string typed;  // answered on a terminal
    bool replaced;
    std::string fileStatus;
  };
  const std::vector<Case> cases = {
      {"--overwrite none", {"--overwrite", "none", "--json"}, "", false, "skipped"},
      {"--overwrite ask without a terminal", {"--json"}, "", false, "skipped"},
      {"--overwrite ask, answered no", {}, "n\n", false, ""},
      {"--overwrite ask, answered yes", {}, "y\n", true, ""},
      {"--overwrite all", {"--overwrite", "all", "--json"}, "", true, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(work / "big.bin");
    CliCall call = Paused(c.options);
    call.onTerminal = !c.typed.empty();
    CliProcess tool(call);
    ASSERT_TRUE(WaitForOutput(tool, work));
    WriteFileBytes(work / "big.bin", "made by someone else meanwhile");
    tool.ResumeStdin();
    if (!c.typed.empty()) {
      ASSERT_TRUE(tool.WaitForTerminal("big.bin already exists.  Overwrite?"));
      tool.Type(c.typed);
    }
    const CliResult r = tool.Finish(std::chrono::seconds(60));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(work / "big.bin") == BigContent(), c.replaced);
    if (!c.replaced) {
      EXPECT_EQ(ReadFileBytes(work / "big.bin"), "made by someone else meanwhile");
    }
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"big.bin"});
    if (!c.fileStatus.empty()) {
      const nlohmann::json j = nlohmann::json::parse(r.out);
      EXPECT_EQ(j["files"][0]["status"], c.fileStatus);
    }
  }
}

// SIGKILL cannot be caught: whatever the run wrote must vanish with it.
TEST_F(CliCrashSafety, AKilledDecryptionLeavesNoPlaintextBehind) {
  CliProcess tool(Paused({}));
  ASSERT_TRUE(WaitForOutput(tool, work));
  ::kill(tool.Pid(), SIGKILL);
  const CliResult r = tool.Finish(std::chrono::seconds(20));
  EXPECT_TRUE(r.signalled);
  EXPECT_TRUE(WorkFiles().empty()) << ::testing::PrintToString(WorkFiles());
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// A crash while secrets are in memory writes no core file: the tool makes itself not dumpable.
// Shown with SIGQUIT, whose default action is a core dump, against a process that does dump.
TEST_F(CliCrashSafety, ACrashWritesNoCoreFile) {
  const std::string pattern = ReadFileBytes("/proc/sys/kernel/core_pattern");
  if (pattern.rfind("core", 0) != 0) GTEST_SKIP() << "core files go elsewhere here: " << pattern;
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
  if (limit.rlim_max == 0) GTEST_SKIP() << "the hard core size limit is 0 here";
  const struct rlimit saved = limit;
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &limit), 0);

  // The control: a process that quits the same way does leave a core file here.
  const std::filesystem::path control = root / "control";
  std::filesystem::create_directory(control);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(control.c_str()) != 0) _exit(1);
    ::signal(SIGQUIT, SIG_DFL);
    ::raise(SIGQUIT);
    _exit(2);
  }
  int controlStatus = 0;
  ASSERT_EQ(::waitpid(child, &controlStatus, 0), child);
  const bool controlDumped = WIFSIGNALED(controlStatus) && !EntryNames(control).empty();

  CliProcess tool(Paused({}));
  ASSERT_TRUE(WaitForOutput(tool, work));
  ::kill(tool.Pid(), SIGQUIT);
  const CliResult r = tool.Finish(std::chrono::seconds(20));
  ::setrlimit(RLIMIT_CORE, &saved);

  if (!controlDumped) GTEST_SKIP() << "no core file is written here even when allowed";
  EXPECT_TRUE(r.signalled);
  EXPECT_EQ(r.status, 128 + SIGQUIT);
  EXPECT_TRUE(WorkFiles().empty()) << ::testing::PrintToString(WorkFiles());
}

}  // namespace
}  // namespace tamrel::test
