// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built t3decrypt-cli as a child process for end-to-end tests: arguments, standard
// input, extra environment, a password on a descriptor; captures both outputs and the status.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tamrel::test {

struct CliCall {
  std::vector<std::string> args;
  std::string stdinText;   // fed from a file; empty: /dev/null-like empty input
  bool stdinPipe = false;  // feed stdinText through a pipe instead, as `cat x |` does
  std::vector<std::pair<std::string, std::string>> env;
  std::filesystem::path workDir;  // the child's current directory; captures go beside it
  std::string fdText;             // when not empty, readable on descriptor 5
  // Standard output: captured, unless it goes to this file (such as /dev/full), or into a pipe
  // whose reader takes this many bytes and then closes it, as `| head -c N` does.
  std::filesystem::path stdoutFile;
  std::optional<std::size_t> stdoutTake;
};

struct CliResult {
  int status = -1;         // exit status, or 128 + signal
  bool signalled = false;  // killed by a signal rather than exiting
  std::string out;
  std::string err;
};

// Starts the tool without waiting; Finish collects the result.
class CliProcess {
 public:
  explicit CliProcess(const CliCall& call);
  pid_t Pid() const { return m_pid; }
  CliResult Finish();

 private:
  pid_t m_pid = -1;
  std::thread m_feeder;  // writes a piped standard input
  std::thread m_taker;   // reads a piped standard output
  std::string m_taken;
  bool m_outPiped = false;
  std::filesystem::path m_outPath;
  std::filesystem::path m_errPath;
  std::filesystem::path m_inPath;
};

CliResult RunCli(const CliCall& call);

}  // namespace tamrel::test
