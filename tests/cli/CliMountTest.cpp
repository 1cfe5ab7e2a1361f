// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli mount end to end, where this machine can mount FUSE file systems: the files
// appear read-only with their names, sizes and dates and read back byte for byte (a compressed
// one twice, a stored one at places anywhere); a file that fails its CRC-32 gives EIO; names
// that cannot be file names are left out and said; SIGTERM unmounts and ends the tool cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "forge/ContainerForge.h"

namespace tamrel::test {
namespace {

// The test and the tool share a mount namespace, so /proc/self/mounts also lists the tool's FUSE
// mount. The first field is the device and the second the mount point; getline throws away the
// rest of each line.
bool IsMounted(const std::filesystem::path& point) {
  std::ifstream mounts("/proc/self/mounts");
  std::string device, where;
  std::string rest;
  while (mounts >> device >> where && std::getline(mounts, rest))
    if (where == point.string()) return true;
  return false;
}

// This reads through the mount in binary, so the bytes come back exactly as the tool serves them.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Whether the process has ended (a zombie its parent has not collected yet).
bool HasEnded(pid_t pid) {
  // A stat line reads like "1234 (name) Z ...". The name can contain ')', so the last ')' is
  // found, and the state letter sits two characters after it. If the file is gone, the process has
  // already been reaped and counts as ended.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

// Why this machine cannot run the mount tests, or nullopt when it can.
std::optional<std::string> MountUnavailable() {
  // Root can mount directly. Any other user needs fusermount3, the helper libfuse uses for
  // unprivileged mounts.
  if (!std::filesystem::exists("/dev/fuse")) return "/dev/fuse does not exist here";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse cannot be opened by this user";
  if (::geteuid() != 0 && std::system("command -v fusermount3 >/dev/null 2>&1") != 0)
    return "fusermount3 is not installed";
  return std::nullopt;
}

struct CliMount : CliFixture {
  std::filesystem::path point = root / "mnt";
  // This holds the running foreground tool while it is mounted, and is empty once it has been
  // collected.
  std::unique_ptr<CliProcess> tool;

  CliMount() { std::filesystem::create_directory(point); }
  // If a test ends early with the tool still running, SIGTERM unmounts it so no mount outlives the
  // temporary directory.
  ~CliMount() override {
    if (tool) {
      ::kill(tool->Pid(), SIGTERM);
      tool->Finish(std::chrono::seconds(20));
    }
  }

  // Mounts the container in the foreground; false (with the reason in `why`) when it did not
  // come up.
  bool Mount(const std::filesystem::path& container, std::string& why) {
    // The password file is written with a trailing newline. The mounts that succeed show the tool
    // accepts it.
    std::ofstream(root / "pw") << kSamplePassword << "\n";
    tool = std::make_unique<CliProcess>(
        Call({"mount", container.string(), point.string(), "-f", "--password-file", (root / "pw").string()}));
    // This polls up to 200 times at 50 ms each, about 10 seconds in all. It stops early once the
    // tool has exited, since the mount can no longer come up.
    for (int i = 0; i < 200; ++i) {
      if (IsMounted(point)) return true;
      if (HasEnded(tool->Pid())) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const CliResult ended = tool->Finish(std::chrono::seconds(5));
    // The pointer is reset so the destructor does not signal a process that has already been
    // collected. `why` then carries the exit status and standard error that the wrong-password
    // test looks into.
    tool.reset();
    why = "status " + std::to_string(ended.status) + ": " + ended.err;
    return false;
  }

  std::filesystem::path Make(const forge::ContainerOptions& options) const {
    // Every call writes the same box.tmr, replacing any earlier container.
    const std::filesystem::path path = root / "box.tmr";
    forge::WriteBinaryFile(path, forge::ForgeContainer(options));
    return path;
  }
};

// The do/while(false) wrapper makes the macro a single statement that takes a semicolon.
// GTEST_SKIP returns from the test body.
#define SKIP_WITHOUT_FUSE()                                        \
  do {                                                             \
    if (const auto why = MountUnavailable()) GTEST_SKIP() << *why; \
  } while (false)

TEST_F(CliMount, FilesReadBackAsTheyWereStoredAndSigtermUnmounts) {
  SKIP_WITHOUT_FUSE();
  const std::string packed = forge::PseudoRandomText(300000, 11);
  const std::string stored = forge::PseudoRandomText(700000, 12);
  forge::ContainerOptions options =
      PasswordContainer({SampleFile("packed.txt", "PACKED.TXT", packed, 1),
                         SampleFile("stored.bin", "STORED.BIN", stored, 0), SampleFile("..", "DOTDOT", "x", 0)});
  // DOS times count seconds in steps of two. Six is even, so the time survives exactly and is
  // checked in local time below.
  options.files[0].fileDate = forge::DosDate(2001, 2, 3, 4, 5, 6);
  std::string why;
  ASSERT_TRUE(Mount(Make(options), why)) << why;

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(point)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"packed.txt", "stored.bin"}));

  struct stat st {};
  ASSERT_EQ(::stat((point / "packed.txt").c_str(), &st), 0);
  // The mode must be exactly a regular file with read-only permission for everyone, and nothing
  // more.
  EXPECT_EQ(st.st_mode, static_cast<mode_t>(S_IFREG | 0444));
  EXPECT_EQ(st.st_size, static_cast<off_t>(packed.size()));
  std::tm local{};
  const std::time_t modified = st.st_mtime;
  ::localtime_r(&modified, &local);
  EXPECT_EQ(std::vector<int>(
                {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec}),
            std::vector<int>({2001, 2, 3, 4, 5, 6}));

  EXPECT_EQ(ReadWhole(point / "packed.txt"), packed);
  // The packed file is read a second time so that reading it again gives the same bytes.
  EXPECT_EQ(ReadWhole(point / "packed.txt"), packed) << "a second pass";
  // Reads at places anywhere, the last bytes first.
  const int fd = ::open((point / "stored.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Reading at 699000 ends exactly at the last byte of the 700000-byte file. Reading at 65530
  // crosses the 65536-byte mark.
  for (const off_t at : {off_t{699000}, off_t{0}, off_t{65530}, off_t{400001}}) {
    char buffer[1000];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    ASSERT_EQ(got, 1000);
    EXPECT_EQ(std::string(buffer, 1000), stored.substr(static_cast<std::size_t>(at), 1000)) << "at " << at;
  }
  ::close(fd);
  EXPECT_EQ(ReadWhole(point / "stored.bin"), stored);
  // Read-only, whoever asks.
  EXPECT_LT(::open((point / "stored.bin").c_str(), O_WRONLY), 0);
  EXPECT_LT(::open((point / "new.txt").c_str(), O_WRONLY | O_CREAT, 0644), 0);

  ASSERT_EQ(::kill(tool->Pid(), SIGTERM), 0);
  const CliResult ended = tool->Finish(std::chrono::seconds(20));
  tool.reset();
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(IsMounted(point));
  // The tool ends with status 0 and leaves nothing mounted, and its standard error still reports
  // the left-out "..".
  EXPECT_NE(ended.err.find("left out ..: its name cannot be a file name here"), std::string::npos) << ended.err;
}

TEST_F(CliMount, AFileThatFailsItsCrcGivesEioAndIsNamedOnStandardError) {
  SKIP_WITHOUT_FUSE();
  const std::string content = forge::PseudoRandomText(200000, 13);
  forge::ContainerOptions options = PasswordContainer(
      {SampleFile("bad.txt", "BAD.TXT", content, 1), SampleFile("good.txt", "GOOD.TXT", "fine\n", 0)});
  // Only bad.txt is damaged. good.txt must still read back correctly after the failure.
  options.files[0].damage.badCrc = true;
  std::string why;
  ASSERT_TRUE(Mount(Make(options), why)) << why;

  const int fd = ::open((point / "bad.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<char> buffer(1 << 16);
  ssize_t got = 0;
  int error = 0;
  // The loop reads until the end or an error. The test then expects the read that ended the loop
  // to have failed with EIO.
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
  }
  if (got < 0) error = errno;
  ::close(fd);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(ReadWhole(point / "good.txt"), "fine\n");

  // Unmounting from outside ends the tool as cleanly as a signal does.
  ASSERT_EQ(std::system(("fusermount3 -u '" + point.string() + "'").c_str()), 0);
  // The tool sees the unmount and exits on its own, so no signal is sent here.
  const CliResult ended = tool->Finish(std::chrono::seconds(20));
  tool.reset();
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_NE(ended.err.find("CRC-32 failure for bad.txt"), std::string::npos) << ended.err;
}

TEST_F(CliMount, WithoutForegroundTheToolReturnsOnceMountedAndTheFilesStayUntilUnmounted) {
  SKIP_WITHOUT_FUSE();
  const std::filesystem::path box = Make(PasswordContainer({SampleFile("a.txt", "A.TXT", "detached\n", 0)}));
  std::ofstream(root / "pw") << kSamplePassword << "\n";
  // Without -f, Run returns once the tool has come back. The mount stays up with no process kept
  // in `tool`, so it is taken down only by the fusermount3 call below.
  const CliResult started = Run({"mount", box.string(), point.string(), "--password-file", (root / "pw").string()});
  EXPECT_EQ(started.status, 0) << started.err;
  ASSERT_TRUE(IsMounted(point)) << started.err;
  EXPECT_EQ(ReadWhole(point / "a.txt"), "detached\n");
  ASSERT_EQ(std::system(("fusermount3 -u '" + point.string() + "'").c_str()), 0);
  EXPECT_FALSE(IsMounted(point));
}

TEST_F(CliMount, AWrongPasswordMountsNothing) {
  SKIP_WITHOUT_FUSE();
  forge::ContainerOptions options = PasswordContainer({SampleFile("a.txt", "A.TXT", "a", 0)});
  // The container is sealed with a password other than the sample one written to the password
  // file.
  options.password = "another";
  std::string why;
  EXPECT_FALSE(Mount(Make(options), why));
  // Status 1, not 2, goes with the wrong-password message.
  EXPECT_NE(why.find("status 1"), std::string::npos) << why;
  EXPECT_NE(why.find("Password is incorrect"), std::string::npos) << why;
  EXPECT_FALSE(IsMounted(point));
}

}  // namespace
}  // namespace tamrel::test
