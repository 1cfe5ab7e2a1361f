// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built t3decrypt-cli as a child process for end-to-end tests: arguments, standard
// input, extra environment, a password on a descriptor; captures both outputs and the status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tamrel::test {

struct CliCall {
  // What runs: empty for the tool itself, or a program that starts it (args then name the tool).
  std::filesystem::path program;
  std::vector<std::string> args;
  std::string stdinText;   // fed from a file; empty: /dev/null-like empty input
  bool stdinPipe = false;  // feed stdinText through a pipe instead, as `cat x |` does
  // With stdinPipe: only this many bytes are fed until ResumeStdin, so a test can act while
  // the tool waits in the middle of its input. 0: no pause.
  std::size_t stdinPauseAt = 0;
  // With stdinPipe: the writer stays open after stdinText until the tool ends, as a program
  // that has not written the rest yet.
  bool stdinKeptOpen = false;
  std::filesystem::path stdinFile;  // when set, standard input is this file or device instead
  std::vector<std::pair<std::string, std::string>> env;
  std::filesystem::path workDir;  // the child's current directory; captures go beside it
  std::string fdText;             // when not empty, readable on descriptor 5
  bool fdPipe = false;            // descriptor 5 is a pipe even when fdText is empty
  bool fdKeptOpen = false;        // the writer of descriptor 5 stays open until the tool ends
  // The tool runs in a session of its own; with this, a new pseudo-terminal is its controlling
  // terminal (/dev/tty), which the test reads and types on, and TERM is "xterm" unless env says
  // otherwise. Without, it has none.
  bool onTerminal = false;
  bool stderrOnTerminal = false;  // with onTerminal: standard error is that terminal too
  int terminalColumns = 0;        // with onTerminal: its width; 0 leaves the size unknown
  // Standard output: captured, unless it goes to this file (such as /dev/full), or into a pipe
  // whose reader takes this many bytes and then closes it, as `| head -c N` does.
  std::filesystem::path stdoutFile;
  std::optional<std::size_t> stdoutTake;
};

struct CliResult {
  int status = -1;         // exit status, or 128 + signal
  bool signalled = false;  // killed by a signal rather than exiting
  bool timedOut = false;   // still running at the deadline, then killed
  std::string out;
  std::string err;
  std::string terminal;    // everything written on the pseudo-terminal
  long peakMemoryKib = 0;  // the tool's peak resident memory, as last seen while it ran
};

// Starts the tool without waiting; Finish collects the result.
class CliProcess {
 public:
  explicit CliProcess(const CliCall& call);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;
  pid_t Pid() const { return m_pid; }
  // Feeds the rest of a standard input paused at stdinPauseAt.
  void ResumeStdin();
  // Waits for the end; after limit the tool is killed and the result says it timed out.
  CliResult Finish(std::chrono::milliseconds limit = std::chrono::minutes(4));

  // The pseudo-terminal of onTerminal: waits until its output holds text (false at the
  // deadline or once the tool closed it), and types on it.
  bool WaitForTerminal(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20));
  void Type(const std::string& text) const;

 private:
  // Reads what the terminal has, waiting up to waitMs for it; false when nothing came.
  bool ReadTerminal(int waitMs);

  pid_t m_pid = -1;
  std::thread m_feeder;  // writes a piped standard input
  std::promise<void> m_resume;
  int m_stdinWriter = -1;  // a piped standard input's writer, kept open
  std::thread m_taker;     // reads a piped standard output
  std::string m_taken;
  bool m_outPiped = false;
  std::filesystem::path m_outPath;
  std::filesystem::path m_errPath;
  std::filesystem::path m_inPath;
  int m_fdWriter = -1;  // descriptor 5's writer, kept open
  int m_terminal = -1;  // the pseudo-terminal's master side
  std::string m_terminalText;
};

CliResult RunCli(const CliCall& call);

}  // namespace tamrel::test
