// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli on input that never ends or never comes: endless standard input stops at the
// limit its message names, in little memory and with a bounded temporary file; a password
// source without a line end is refused at its limit; a huge key ring is listed in little
// memory; a stop signal ends a read that waits for data at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "TempDir.h"
#include "forge/KeyForge.h"
#include "forge/Signer.h"
#include "keys/KeyRingFile.h"

namespace tamrel::test {
namespace {

constexpr long kMiB = 1024;  // in KiB, as peak memory is measured

// A tmpfs of the given size, mounted for the test where the system allows it (root, in a
// container that permits mounts); Mounted() is false otherwise.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& path, const std::string& size) : m_path(path) {
    std::filesystem::create_directory(path);
    m_mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0700").c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool Mounted() const { return m_mounted; }

 private:
  std::filesystem::path m_path;
  bool m_mounted = false;
};

// Waits until the process has its stop signal handlers, so a signal sent then tests them and
// not the default action. False at the deadline.
bool WaitUntilCatching(pid_t pid, int signal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      if ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

struct CliInputBounds : CliFixture {
  std::filesystem::path ring = root / "ring.tpk";
  std::filesystem::path box = root / "box.tmr";

  CliInputBounds() {
    forge::WriteKeyRingFile(ring, {Signer().record});
    WriteFileBytes(box, BinaryBytes(PasswordContainer({SampleFile("notes.txt", "NOTES.TXT", "hi\n", 0)})));
  }
};

// Text is read whole into memory within the limits of the editor's text (16 MiB, a million
// lines), from a pipe as from a file: an input that never ends is refused at the limit, and a
// pipe is kept in the temporary directory no further than the limit. A tmpfs with little more
// room than the limit shows the latter: keeping more would end with "No space left".
TEST_F(CliInputBounds, EndlessTextOnStandardInputStopsAtTheLimitInLittleMemory) {
  const std::filesystem::path tmp = root / "tmp";
  const SmallTmpfs small(tmp, "17m");
  std::string lines;
  for (int i = 0; i <= 1'000'000; ++i) lines += "y\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool zeros;  // /dev/zero, one endless line; else more lines than the limit through a pipe
    std::string err;
    long memoryKib;
  };
  const std::vector<Case> cases = {
      {"verify, endless bytes",
       {"verify", "-", "--keyring", ring.string(), "--key=-005161E5"},
       true,
       "Error reading standard input: more than 16777216 bytes.\n",
       64 * kMiB},
      {"verify, too many lines",
       {"verify", "-", "--keyring", ring.string(), "--key=-005161E5"},
       false,
       "Error reading standard input: more than 1000000 lines.\n",
       256 * kMiB},
      {"import, endless bytes",
       {"keys", "import", ring.string(), "-"},
       true,
       "t3decrypt-cli: cannot read standard input: more than 16777216 bytes of text\n",
       64 * kMiB},
      {"import, too many lines",
       {"keys", "import", ring.string(), "-"},
       false,
       "t3decrypt-cli: cannot read standard input: more than 1000000 lines\n",
       256 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliCall call = Call(c.args);
    call.env = {{"TMPDIR", tmp.string()}};
    if (c.zeros) {
      call.stdinFile = "/dev/zero";
    } else {
      call.stdinText = lines;
      call.stdinPipe = true;
    }
    const CliResult r = CliProcess(call).Finish(std::chrono::seconds(60));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_LT(r.peakMemoryKib, c.memoryKib);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
  }
  EXPECT_EQ(keys::ReadKeyRing(ring)->size(), 1u);
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted: the temporary file's bound was not checked";
}

// A password is one line of at most 4096 bytes: a source that goes on without a line end is
// refused at the limit, not read on, and one of exactly 4096 bytes is taken.
TEST_F(CliInputBounds, PasswordLongerThanTheLimitIsRefusedWithoutReadingOn) {
  const std::string longest(4096, 'p');
  forge::ContainerOptions o = PasswordContainer({SampleFile("notes.txt", "NOTES.TXT", "hi\n", 0)});
  o.password = longest;
  WriteFileBytes(root / "long.tmr", BinaryBytes(o));
  WriteFileBytes(root / "longest.txt", longest + "\r\n");
  const CliResult taken =
      Run({"test", (root / "long.tmr").string(), "--password-file", (root / "longest.txt").string()});
  EXPECT_EQ(taken.status, 0) << taken.err;

  const std::string refused = " is longer than 4096 bytes: no password is taken from it\n";
  struct Case {
    std::vector<std::string> source;
    std::string err;
    std::string fdText = {};
    std::vector<std::pair<std::string, std::string>> env = {};
  };
  const std::vector<Case> cases = {
      {{"--password-file", "/dev/zero"}, "t3decrypt-cli: a password from '/dev/zero'" + refused},
      // The writer keeps the descriptor open: no end of the file ends the line either.
      {{"--password-fd", "5"}, "t3decrypt-cli: a password from file descriptor 5" + refused, longest + "q"},
      {{"--password-env", "BOX_PW"},
       "t3decrypt-cli: a password from the environment variable BOX_PW" + refused,
       {},
       {{"BOX_PW", longest + "q"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"test", box.string()};
    args.insert(args.end(), c.source.begin(), c.source.end());
    CliCall call = Call(args);
    call.fdText = c.fdText;
    call.fdKeptOpen = !c.fdText.empty();
    call.env = c.env;
    const CliResult r = CliProcess(call).Finish(std::chrono::seconds(60));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
  }
}

// A key ring is listed record by record: memory does not grow with it. The ring here is far
// larger than the bound; ASan's quarantine is kept small so freed memory is reused.
TEST_F(CliInputBounds, HugeKeyRingIsListedInLittleMemory) {
  constexpr std::size_t kKeys = 100'000;  // 67.6 MB
  std::vector<keys::TPubKeyRecord> records;
  for (std::size_t i = 0; i < kKeys; ++i)
    records.push_back(
        forge::SyntheticRecord("Key " + std::to_string(i) + " <k@x>", 0, static_cast<std::uint32_t>(i + 1)));
  records[kKeys - 1] = Signer().record;
  const std::filesystem::path huge = root / "huge.tpk";
  forge::WriteKeyRingFile(huge, records);
  records.clear();
  WriteFileBytes(root / "settings.ini", "[Tamrel Options]\r\nDefaultKeyID=-005161E5\r\n");
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    std::vector<std::string> args = {"--settings", (root / "settings.ini").string(), "keys", "list", huge.string()};
    if (json) args.push_back("--json");
    CliCall call = Call(args);
    call.env = {{"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=1"}};
    const CliResult r = RunCli(call);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.peakMemoryKib, 48 * kMiB);
    if (json) {
      const nlohmann::json j = nlohmann::json::parse(r.out);
      ASSERT_EQ(j["keys"].size(), kKeys);
      EXPECT_EQ(j["keys"][kKeys - 1]["keyId"], "-005161E5");
      EXPECT_EQ(j["keys"][kKeys - 1]["default"], true);
      EXPECT_EQ(j["keys"][0]["default"], false);
    } else {
      EXPECT_TRUE(r.out.starts_with("100000 keys in huge.tpk\n-00000001 Key 0 <k@x>\n")) << r.out.substr(0, 80);
      EXPECT_TRUE(r.out.ends_with("\n-005161E5 Sam Signer <sam>\n"));
    }
  }
  std::filesystem::remove(huge);
}

// Ctrl-C, SIGTERM and SIGHUP end a read that waits for data that never comes: standard input,
// a password descriptor, a document. The writer stays open, so no end of file ends the wait.
TEST_F(CliInputBounds, StopSignalEndsAWaitForInputAtOnce) {
  WriteFileBytes(root / "doc.sig", forge::JoinLines(forge::DetachedSignature(Signer(), "doc", 5)));
  WriteFileBytes(root / "pw.txt", std::string(kSamplePassword) + "\n");
  const std::string two = BinaryBytes(PasswordContainer(
      {SampleFile("notes.txt", "NOTES.TXT", "hi\n", 0), SampleFile("plans.txt", "PLANS.TXT", "ho\n", 0)}));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool onDescriptor5;  // the wait is on descriptor 5; else on standard input
    int signal;
    std::string sent = {};  // what comes before the wait
  };
  const std::vector<Case> cases = {
      {"container", {"test", "-", "--password-file", "/dev/null"}, false, SIGTERM},
      // The wait comes within the listing or the file's data: the stop is all that is told.
      {"container cut short",
       {"test", "-", "--password-file", (root / "pw.txt").string()},
       false,
       SIGTERM,
       two.substr(0, two.size() - 10)},
      {"signature", {"verify", "-", "--keyring", ring.string(), "--key=-005161E5"}, false, SIGTERM},
      {"document",
       {"verify", (root / "doc.sig").string(), "--document", "-", "--keyring", ring.string(), "--key=-005161E5"},
       false,
       SIGINT},
      {"key blocks", {"keys", "import", ring.string(), "-"}, false, SIGHUP},
      {"password", {"test", box.string(), "--password-fd", "5"}, true, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliCall call = Call(c.args, c.sent);
    if (c.onDescriptor5) {
      call.fdKeptOpen = true;
    } else {
      call.stdinPipe = true;
      call.stdinKeptOpen = true;
    }
    CliProcess process(call);
    ASSERT_TRUE(WaitUntilCatching(process.Pid(), c.signal));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the wait
    ::kill(process.Pid(), c.signal);
    const CliResult r = process.Finish(std::chrono::seconds(10));
    EXPECT_FALSE(r.timedOut) << "the wait went on after the signal";
    EXPECT_FALSE(r.signalled);
    EXPECT_EQ(r.status, 128 + c.signal);
    EXPECT_EQ(r.err, "t3decrypt-cli: interrupted\n");
  }
}

// The document a signal ends gives the exit status, with the stop as what decided it.
TEST_F(CliInputBounds, AStopSignalGivesTheDocumentTheExitStatus) {
  const std::vector<std::vector<std::string>> commands = {
      {"verify", "-", "--json", "--keyring", ring.string(), "--key=-005161E5"},
      {"test", "-", "--json", "--password-file", "/dev/null"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    CliCall call = Call(args);
    call.stdinPipe = true;
    call.stdinKeptOpen = true;
    CliProcess process(call);
    ASSERT_TRUE(WaitUntilCatching(process.Pid(), SIGTERM));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(process.Pid(), SIGTERM);
    const CliResult r = process.Finish(std::chrono::seconds(10));
    EXPECT_EQ(r.status, 128 + SIGTERM);
    nlohmann::json j;
    ASSERT_NO_THROW(j = nlohmann::json::parse(r.out)) << r.out;
    EXPECT_EQ(j["status"], 128 + SIGTERM);
    EXPECT_EQ(j["error"]["kind"], "cancelled");
  }
}

}  // namespace
}  // namespace tamrel::test
