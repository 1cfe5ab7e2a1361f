// SPDX-License-Identifier: GPL-3.0-or-later
// Child process handling for the CLI tests.
#include "CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

extern char** environ;

#include "TempDir.h"

namespace tamrel::test {

namespace {

// The peak resident memory of a running process (VmHWM), 0 once it has ended.
long PeakMemoryKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

CliProcess::CliProcess(const CliCall& call) {
  // Kept beside the work directory so that they never show up in it.
  const std::filesystem::path captures = call.workDir.parent_path();
  static int counter = 0;
  ++counter;
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter);
  m_outPath = captures / (".cli-out-" + tag);
  m_errPath = captures / (".cli-err-" + tag);
  m_inPath = captures / (".cli-in-" + tag);
  const std::filesystem::path& inPath = m_inPath;
  WriteFileBytes(inPath, call.stdinText);

  int inPipe[2] = {-1, -1};
  if (call.stdinPipe && ::pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int outPipe[2] = {-1, -1};
  m_outPiped = call.stdoutTake.has_value();
  if (m_outPiped && ::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int fdPipe[2] = {-1, -1};
  if (!call.fdText.empty() || call.fdPipe || call.fdKeptOpen) {
    if (::pipe2(fdPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (::write(fdPipe[1], call.fdText.data(), call.fdText.size()) != static_cast<ssize_t>(call.fdText.size()))
      throw std::runtime_error("write");
    if (call.fdKeptOpen)
      m_fdWriter = fdPipe[1];
    else
      ::close(fdPipe[1]);
  }
  std::string terminalName;
  if (call.onTerminal) {
    m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0)
      throw std::runtime_error("pseudo-terminal");
    terminalName = ::ptsname(m_terminal);
    if (call.terminalColumns > 0) {
      winsize size{};
      size.ws_row = 24;
      size.ws_col = static_cast<unsigned short>(call.terminalColumns);
      if (::ioctl(m_terminal, TIOCSWINSZ, &size) != 0) throw std::runtime_error("terminal size");
    }
  }
  std::vector<std::string> argv{call.program.empty() ? std::string(TAMREL_CLI_PATH) : call.program.string()};
  argv.insert(argv.end(), call.args.begin(), call.args.end());

  // posix_spawn, not fork: copying a sanitizer build's address space for every run is slow.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "TAMREL_SETTINGS" || (call.onTerminal && name == "TERM");
    for (const auto& [n, v] : call.env) replaced = replaced || n == name;
    if (!replaced) env.push_back(entry);
  }
  // Never the tester's own settings.
  env.push_back("TAMREL_SETTINGS=" + (captures / ".no-settings.ini").string());
  const bool termGiven = std::any_of(call.env.begin(), call.env.end(), [](const auto& e) { return e.first == "TERM"; });
  if (call.onTerminal && !termGiven) env.push_back("TERM=xterm");
  for (const auto& [name, value] : call.env) env.push_back(name + "=" + value);
  // In a sanitizer build the leak check at every exit would cost a third of each short run;
  // the core's own tests check it for leaks.
  const bool asanGiven =
      std::any_of(call.env.begin(), call.env.end(), [](const auto& e) { return e.first == "ASAN_OPTIONS"; });
  if (std::getenv("ASAN_OPTIONS") == nullptr && !asanGiven) env.push_back("ASAN_OPTIONS=detect_leaks=0");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (call.stdinPipe)
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  else if (!call.stdinFile.empty())
    posix_spawn_file_actions_addopen(&actions, 0, call.stdinFile.c_str(), O_RDONLY, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  if (m_outPiped)
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  else if (!call.stdoutFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, call.stdoutFile.c_str(), O_WRONLY, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 1, m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (call.onTerminal && call.stderrOnTerminal)
    posix_spawn_file_actions_addopen(&actions, 2, terminalName.c_str(), O_RDWR, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 2, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fdPipe[0] >= 0) posix_spawn_file_actions_adddup2(&actions, fdPipe[0], 5);
  // A session leader without a terminal that opens one gets it as its controlling terminal;
  // only the descriptor is closed again.
  if (call.onTerminal) {
    posix_spawn_file_actions_addopen(&actions, 9, terminalName.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_addclose(&actions, 9);
  }
  posix_spawn_file_actions_addchdir_np(&actions, call.workDir.c_str());
  // Never the tester's own terminal: a prompt there would wait for somebody at the keyboard.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> rawArgs;
  for (std::string& a : argv) rawArgs.push_back(a.data());
  rawArgs.push_back(nullptr);
  std::vector<char*> rawEnv;
  for (std::string& e : env) rawEnv.push_back(e.data());
  rawEnv.push_back(nullptr);
  const int spawned = ::posix_spawn(&m_pid, rawArgs[0], &actions, &attributes, rawArgs.data(), rawEnv.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw std::runtime_error("posix_spawn");
  if (fdPipe[0] >= 0) ::close(fdPipe[0]);
  if (m_outPiped) {
    ::close(outPipe[1]);
    m_taker = std::thread([this, fd = outPipe[0], wanted = *call.stdoutTake] {
      char piece[4096];
      while (m_taken.size() < wanted) {
        const ssize_t n = ::read(fd, piece, std::min(sizeof piece, wanted - m_taken.size()));
        if (n <= 0) break;
        m_taken.append(piece, static_cast<std::size_t>(n));
      }
      ::close(fd);
    });
  }
  if (call.stdinPipe) {
    ::close(inPipe[0]);
    if (call.stdinKeptOpen) m_stdinWriter = ::fcntl(inPipe[1], F_DUPFD_CLOEXEC, 0);
    m_feeder = std::thread(
        [fd = inPipe[1], text = call.stdinText, pauseAt = call.stdinPauseAt, resumed = m_resume.get_future()] {
          // A tool that stops reading early (list) must not take the test down with SIGPIPE.
          sigset_t pipeSignal;
          sigemptyset(&pipeSignal);
          sigaddset(&pipeSignal, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
          std::size_t done = 0;
          const auto feed = [&](std::size_t end) {
            while (done < end) {
              const ssize_t n = ::write(fd, text.data() + done, end - done);
              if (n <= 0) return false;  // the tool stopped reading
              done += static_cast<std::size_t>(n);
            }
            return true;
          };
          if (pauseAt == 0 || (feed(std::min(pauseAt, text.size())) && (resumed.wait(), true))) feed(text.size());
          ::close(fd);
        });
  }
}

void CliProcess::ResumeStdin() {
  try {
    m_resume.set_value();
  } catch (const std::future_error&) {
    // resumed already
  }
}

CliProcess::~CliProcess() {
  if (m_pid > 0) Finish(std::chrono::milliseconds(0));
}

bool CliProcess::ReadTerminal(int waitMs) {
  pollfd ready{m_terminal, POLLIN, 0};
  if (::poll(&ready, 1, waitMs) <= 0) return false;
  char piece[512];
  const ssize_t n = ::read(m_terminal, piece, sizeof piece);
  if (n <= 0) {
    // The tool closed its terminal: nothing more will come.
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return false;
  }
  m_terminalText.append(piece, static_cast<std::size_t>(n));
  return true;
}

bool CliProcess::WaitForTerminal(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (m_terminalText.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    ReadTerminal(static_cast<int>(std::min<long long>(left.count(), 50)));
  }
  return true;
}

void CliProcess::Type(const std::string& text) const {
  if (::write(m_terminal, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("typing on the terminal");
}

CliResult CliProcess::Finish(std::chrono::milliseconds limit) {
  int raw = 0;
  bool timedOut = false;
  long peakMemory = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(m_pid, &raw, WNOHANG) == 0) {
    // The tool's own peak: the rusage of a spawned child also counts its parent's memory.
    peakMemory = std::max(peakMemory, PeakMemoryKib(m_pid));
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &raw, 0);
      break;
    }
    // The terminal is read meanwhile, so that a tool writing to it never waits for room.
    if (m_terminal >= 0)
      ReadTerminal(2);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  m_pid = -1;
  if (m_fdWriter >= 0) ::close(m_fdWriter);
  m_fdWriter = -1;
  if (m_stdinWriter >= 0) ::close(m_stdinWriter);
  m_stdinWriter = -1;
  if (m_terminal >= 0) {
    // What is still buffered; once the tool is gone and it is read, the master reports an error.
    while (ReadTerminal(0)) {
    }
    ::close(m_terminal);
    m_terminal = -1;
  }
  ResumeStdin();  // a feeder still paused ends once the tool is gone
  if (m_feeder.joinable()) m_feeder.join();
  if (m_taker.joinable()) m_taker.join();
  CliResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.signalled = WIFSIGNALED(raw);
  result.timedOut = timedOut;
  result.peakMemoryKib = peakMemory;
  result.terminal = m_terminalText;
  std::error_code missing;
  result.out = m_outPiped ? m_taken : std::filesystem::exists(m_outPath, missing) ? ReadFileBytes(m_outPath) : "";
  result.err = std::filesystem::exists(m_errPath, missing) ? ReadFileBytes(m_errPath) : "";
  std::error_code ec;
  std::filesystem::remove(m_outPath, ec);
  std::filesystem::remove(m_errPath, ec);
  std::filesystem::remove(m_inPath, ec);
  return result;
}

CliResult RunCli(const CliCall& call) { return CliProcess(call).Finish(); }

}  // namespace tamrel::test
