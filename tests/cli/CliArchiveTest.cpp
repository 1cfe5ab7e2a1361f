// SPDX-License-Identifier: GPL-3.0-or-later
// t3decrypt-cli decrypt --archive: the archives it writes are read back by other tools (bsdtar,
// unzip) and hold each file's bytes and date; a CRC-32 failure is reported and left visible in
// a zip; refused names stay out; a reader that goes away and a run that fails leave no archive
// that passes for complete; memory does not grow with the files.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <ctime>
#include <thread>

#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "CliProcess.h"
#include "CliSamples.h"
#include "Descriptors.h"
#include "TempDir.h"
#include "forge/ContainerForge.h"

extern char** environ;

namespace tamrel::test {
namespace {

// Another program, its standard output and error into one text.
struct ExtractorRun {
  int status = -1;
  std::string output;
};

ExtractorRun RunExtractor(const std::vector<std::string>& argv, const std::filesystem::path& scratch) {
  const std::filesystem::path captured = scratch / "extractor-output.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  ExtractorRun run;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.output = ReadFileBytes(captured);
  std::filesystem::remove(captured);
  return run;
}

// The moment a file dated with these local fields has, computed here without the tool's code.
std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

struct ExpectedEntry {
  std::string name;  // in the archive
  std::string content;
  std::time_t mtime;
};

forge::ForgeFile ArchiveSampleFile(const std::string& name, const std::string& content, std::uint8_t method,
                                   std::uint32_t date) {
  forge::ForgeFile f = SampleFile(name, "X.TXT", content, method);
  f.fileDate = date;
  return f;
}

struct CliArchive : CliFixture {
  std::filesystem::path password = root / "pw.txt";
  std::filesystem::path box = root / "box.tmr";
  std::filesystem::path scratch = root / "scratch";  // the extractors' captured output
  std::vector<ExpectedEntry> expected;

  CliArchive() {
    std::filesystem::create_directory(scratch);
    WriteFileBytes(password, std::string(kSamplePassword) + "\n");
    std::string lzss;
    for (int i = 0; i < 400; ++i) lzss += "line " + std::to_string(i % 37) + " of a compressible text\n";
    const std::string stored = forge::PseudoRandomText(70'000, 5);
    // The stored name has a folder: the entry, as a file would be, takes its last component.
    WriteFileBytes(box, BinaryBytes(PasswordContainer({
                            ArchiveSampleFile("notes.txt", lzss, 1, forge::DosDate(2001, 2, 3, 4, 5, 6)),
                            ArchiveSampleFile("dir\\data.bin", stored, 0, forge::DosDate(1998, 6, 19, 22, 22, 0)),
                            ArchiveSampleFile("empty.txt", "", 0, forge::DosDate(2010, 12, 31, 23, 59, 58)),
                        })));
    expected = {{"notes.txt", lzss, LocalMoment(2001, 2, 3, 4, 5, 6)},
                {"data.bin", stored, LocalMoment(1998, 6, 19, 22, 22, 0)},
                {"empty.txt", "", LocalMoment(2010, 12, 31, 23, 59, 58)}};
  }

  CliResult Archive(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"decrypt", box.string(), "--password-file", password.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

  // Extracts the archive with the tool of its kind into a fresh folder and compares every file.
  void ExpectExtracted(const std::filesystem::path& archive, bool zip) const {
    const std::filesystem::path into = root / ("x-" + archive.filename().string());
    std::filesystem::remove_all(into);
    std::filesystem::create_directory(into);
    const ExtractorRun x = zip ? RunExtractor({"unzip", "-q", archive.string(), "-d", into.string()}, scratch)
                               : RunExtractor({"bsdtar", "-xf", archive.string(), "-C", into.string()}, scratch);
    ASSERT_EQ(x.status, 0) << x.output;
    EXPECT_EQ(EntryNames(into), (std::vector<std::string>{"data.bin", "empty.txt", "notes.txt"}));
    for (const ExpectedEntry& e : expected) {
      SCOPED_TRACE(e.name);
      EXPECT_EQ(ReadFileBytes(into / e.name), e.content);
      struct stat s {};
      ASSERT_EQ(::stat((into / e.name).c_str(), &s), 0);
      EXPECT_EQ(s.st_mtime, e.mtime);
    }
    // Each entry a regular file of mode 0644, as the listing shows it.
    const ExtractorRun listing = RunExtractor({"bsdtar", "-tvf", archive.string()}, scratch);
    ASSERT_EQ(listing.status, 0) << listing.output;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < listing.output.size(); at = listing.output.find('\n', at) + 1, ++lines)
      EXPECT_EQ(listing.output.compare(at, 10, "-rw-r--r--"), 0) << listing.output;
    EXPECT_EQ(lines, 3u) << listing.output;
  }
};

TEST_F(CliArchive, TarAndZipHoldEveryFileWithItsBytesAndDate) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    bool zip;
    bool onStdout;
  };
  const std::vector<Case> cases = {
      {"tar by name", {"--archive", "out.tar"}, false, false},
      {"zip by name", {"--archive", "out.ZIP"}, true, false},
      {"zip chosen over the name", {"--archive", "out.tar", "--archive-format", "zip"}, true, false},
      {"tar on standard output", {"--archive", "-"}, false, true},
      {"zip on standard output", {"--archive", "-", "--archive-format", "zip"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult r = Archive(c.options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.onStdout ? "3 files decrypted.\n" : "");
    std::filesystem::path archive = work / c.options[1];
    if (c.onStdout) {
      archive = root / "stdout.archive";
      WriteFileBytes(archive, r.out);
    } else {
      EXPECT_EQ(r.out, "3 files decrypted.\n");
    }
    ExpectExtracted(archive, c.zip);
    std::filesystem::remove(archive);
  }
  EXPECT_TRUE(WorkFiles().empty()) << "nothing but the archive is written";
}

// A file whose CRC-32 fails is in the archive as decrypted (a stream cannot take it back): the
// run goes on, names the file and ends with status 1; in a zip the entry keeps the stored
// CRC-32, so unzip finds the damage too.
TEST_F(CliArchive, CrcFailureInTheMiddleIsReportedAndVisibleInTheZip) {
  forge::ForgeFile bad = SampleFile("bad.txt", "BAD.TXT", "damaged in the middle\n", 1);
  bad.damage.badCrc = true;
  WriteFileBytes(box, BinaryBytes(PasswordContainer({SampleFile("first.txt", "FIRST.TXT", "one\n", 0), bad,
                                                     SampleFile("last.txt", "LAST.TXT", "three\n", 1)})));
  for (const std::string name : {"crc.tar", "crc.zip"}) {
    SCOPED_TRACE(name);
    const CliResult r = Archive({"--archive", name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "CRC-32 failure for bad.txt\n1 of 3 files failed the CRC-32 check.\n");
    EXPECT_EQ(r.out, "3 files decrypted.\n");
    const ExtractorRun listing = RunExtractor({"bsdtar", "-tf", (work / name).string()}, scratch);
    EXPECT_EQ(listing.output, "first.txt\nbad.txt\nlast.txt\n");
  }
  const ExtractorRun test = RunExtractor({"unzip", "-t", (work / "crc.zip").string()}, scratch);
  EXPECT_NE(test.status, 0);
  EXPECT_NE(test.output.find("testing: first.txt                OK"), std::string::npos) << test.output;
  EXPECT_NE(test.output.find("testing: bad.txt                  bad CRC"), std::string::npos) << test.output;
  EXPECT_NE(test.output.find("testing: last.txt                 OK"), std::string::npos) << test.output;

  const CliResult json = Archive({"--archive", "json.zip", "--json"});
  EXPECT_EQ(json.status, 1);
  const nlohmann::json j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["status"], 1);
  EXPECT_EQ(j["error"]["kind"], "crc-failure");
  EXPECT_EQ(j["error"]["message"], "CRC-32 failure for bad.txt");
  EXPECT_EQ(j["files"][0]["status"], "ok");
  EXPECT_EQ(j["files"][1]["status"], "crc-failure");
  EXPECT_EQ(j["files"][1]["sink"], "archive");
  EXPECT_EQ(j["files"][2]["status"], "ok");
}

// A name the tool would not write as a file stays out of the archive and is reported; the
// other files are in it.
TEST_F(CliArchive, RefusedNameIsLeftOutAndReported) {
  WriteFileBytes(box, BinaryBytes(PasswordContainer({SampleFile("evil\x1b[2J.txt", "EVIL.TXT", "e\n", 0),
                                                     SampleFile("fine.txt", "FINE.TXT", "f\n", 0)})));
  const CliResult r = Archive({"--archive", "names.tar"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error creating evil\\x1b[2J.txt: not a valid file name.\n");
  const ExtractorRun listing = RunExtractor({"bsdtar", "-tf", (work / "names.tar").string()}, scratch);
  EXPECT_EQ(listing.output, "fine.txt\n");
}

// A file of an unknown compression method is kept empty, as in a directory: an empty entry,
// reported, and the files after it are in the archive.
TEST_F(CliArchive, FileOfAnUnknownMethodIsAnEmptyEntry) {
  forge::ForgeFile odd = SampleFile("odd.bin", "ODD.BIN", "not decoded\n", 1);
  odd.damage.methodByte = 7;
  WriteFileBytes(box, BinaryBytes(PasswordContainer({odd, SampleFile("after.txt", "AFTER.TXT", "after\n", 1)})));
  for (const std::string name : {"odd.tar", "odd.zip"}) {
    SCOPED_TRACE(name);
    const CliResult r = Archive({"--archive", name});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("Unknown compression method for odd.bin\n")) << r.err;
    EXPECT_EQ(r.out, "2 files decrypted.\n");
    const ExtractorRun listing = RunExtractor({"bsdtar", "-tvf", (work / name).string()}, scratch);
    EXPECT_EQ(listing.status, 0) << listing.output;
    EXPECT_NE(listing.output.find(" 0 Jun 19  1998 odd.bin\n"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find(" 6 Jun 19  1998 after.txt\n"), std::string::npos) << listing.output;
  }
}

// A reader that stops reading: the tool ends at once, without being killed, and says the
// archive it passed on is incomplete.
TEST_F(CliArchive, StandardOutputClosedEarlyEndsWithAClearMessage) {
  forge::ContainerOptions o = PasswordContainer({});
  forge::ForgeFile big = SampleFile("big.bin", "BIG.BIN", "", 0);
  big.generator = forge::PseudoRandomContent(3);
  big.generatedSize = 8u << 20;
  o.files = {big};
  forge::ForgeContainerToDisk(o, box);
  CliCall call = Call({"decrypt", box.string(), "--archive", "-", "--password-file", password.string()});
  call.stdoutTake = 1000;
  const CliResult r = RunCli(call);
  EXPECT_FALSE(r.signalled) << "killed by SIGPIPE instead of stopping";
  EXPECT_EQ(r.status, 141);
  EXPECT_EQ(r.err, "t3decrypt-cli: the archive on standard output is incomplete\n");
  EXPECT_EQ(r.out.substr(0, 7), "big.bin") << "the tar header came first";
}

// A run that fails leaves no archive file behind, and an existing one is untouched.
TEST_F(CliArchive, FailedRunLeavesNoArchive) {
  WriteFileBytes(password, "not the password\n");
  const CliResult r = Archive({"--archive", "out.zip"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("\nt3decrypt-cli: no archive was written\n")) << r.err;
  EXPECT_TRUE(WorkFiles().empty());
}

// SIGTERM while the data streams into the archive's file: the run is cancelled, no archive is
// left, and the file it was to replace is as it was.
TEST_F(CliArchive, SignalDuringTheRunLeavesNoArchiveAndKeepsTheOldOne) {
  forge::ContainerOptions o = PasswordContainer({});
  forge::ForgeFile big = SampleFile("big.bin", "BIG.BIN", "", 0);
  big.generator = forge::PseudoRandomContent(4);
  big.generatedSize = 48u << 20;
  o.files = {big};
  forge::ForgeContainerToDisk(o, box);
  WriteFileBytes(work / "old.tar", "the old archive");
  CliProcess tool(Call(
      {"decrypt", box.string(), "--archive", "old.tar", "--overwrite", "all", "--password-file", password.string()}));
  // Stopped once the decrypted data has started to land in the archive, which has no name yet.
  bool writing = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    for (const std::filesystem::path& unnamed : UnnamedFilesIn(tool.Pid(), work)) {
      std::error_code ec;
      writing = writing || std::filesystem::file_size(unnamed, ec) > (1u << 20);
    }
    if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(writing) << "the archive was never written";
  ::kill(tool.Pid(), SIGTERM);
  const CliResult r = tool.Finish();
  EXPECT_EQ(r.status, 143) << r.err;
  EXPECT_EQ(r.out, "0 files decrypted.\nDecryption was cancelled.\n");
  EXPECT_EQ(r.err, "t3decrypt-cli: interrupted\n");
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"old.tar"});
  EXPECT_EQ(ReadFileBytes(work / "old.tar"), "the old archive");
  std::filesystem::remove(box);
}

// An archive is never written to a terminal: standard output on one refuses --archive - before
// any work, as a usage error.
TEST_F(CliArchive, StandardOutputOnATerminalIsRefused) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  CliCall call = Call({"decrypt", box.string(), "--archive", "-", "--password-file", password.string()});
  call.stdoutFile = ::ptsname(terminal);
  const CliResult r = RunCli(call);
  ::close(terminal);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "t3decrypt-cli: --archive - writes binary data, and standard output is a terminal: redirect it or pipe "
            "it on\n");
}

// Usage errors come before any work, with status 2.
TEST_F(CliArchive, ConflictingOptionsAreUsageErrors) {
  WriteFileBytes(work / "old.tar", "keep me");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--archive", "a.tar", "--stdout"}, "--archive and --stdout exclude each other: the files go into the archive"},
      {{"--archive", "a.tar", "-o", "."},
       "--archive and -o/--output exclude each other: the files go into the archive"},
      {{"--archive", "-", "--json"},
       "--archive - and --json exclude each other: standard output carries one kind of data; the exit status tells "
       "how the run ended"},
      {{"--archive", "a.7z"},
       "cannot tell the archive's format from 'a.7z': name it .tar or .zip, or give --archive-format tar|zip"},
      {{"--archive", "old.tar"}, "'old.tar' exists: give --overwrite all to replace it"},
      {{"--archive-format", "zip"}, "--archive-format goes with --archive"},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(message);
    const CliResult r = Archive(options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "t3decrypt-cli: " + message + "\n");
    if (options.back() != "--json") {
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(ReadFileBytes(work / "old.tar"), "keep me");
  const CliResult replaced = Archive({"--archive", "old.tar", "--overwrite", "all"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  ExpectExtracted(work / "old.tar", false);
}

// The files stream through: memory stays far below the size of the data.
TEST_F(CliArchive, LargeFileIsStreamedInLittleMemory) {
  constexpr std::uint64_t kMiB = 1024;
  forge::ContainerOptions o = PasswordContainer({});
  forge::ForgeFile big = SampleFile("big.bin", "BIG.BIN", "", 0);
  big.generator = forge::PseudoRandomContent(9);
  big.generatedSize = 96u << 20;
  o.files = {big};
  forge::ForgeContainerToDisk(o, box);
  for (const std::string format : {"tar", "zip"}) {
    SCOPED_TRACE(format);
    CliCall call = Call(
        {"decrypt", box.string(), "--archive", "-", "--archive-format", format, "--password-file", password.string()});
    call.stdoutFile = "/dev/null";
    const CliResult r = RunCli(call);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.peakMemoryKib, 48 * kMiB);
  }
  std::filesystem::remove(box);
}

}  // namespace
}  // namespace tamrel::test
