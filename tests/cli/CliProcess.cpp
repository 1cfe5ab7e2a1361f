// SPDX-License-Identifier: GPL-3.0-or-later
// Child process handling for the CLI tests.
#include "CliProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

#include "TempDir.h"

namespace tamrel::test {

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
  if (!call.fdText.empty()) {
    if (::pipe(fdPipe) != 0) throw std::runtime_error("pipe");
    if (::write(fdPipe[1], call.fdText.data(), call.fdText.size()) != static_cast<ssize_t>(call.fdText.size()))
      throw std::runtime_error("write");
    ::close(fdPipe[1]);
  }
  std::vector<std::string> argv{TAMREL_CLI_PATH};
  argv.insert(argv.end(), call.args.begin(), call.args.end());

  // posix_spawn, not fork: copying a sanitizer build's address space for every run is slow.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "TAMREL_SETTINGS";
    for (const auto& [n, v] : call.env) replaced = replaced || n == name;
    if (!replaced) env.push_back(entry);
  }
  // Never the tester's own settings.
  env.push_back("TAMREL_SETTINGS=" + (captures / ".no-settings.ini").string());
  for (const auto& [name, value] : call.env) env.push_back(name + "=" + value);
  // In a sanitizer build the leak check at every exit would cost a third of each short run;
  // the core's own tests check it for leaks.
  if (std::getenv("ASAN_OPTIONS") == nullptr) env.push_back("ASAN_OPTIONS=detect_leaks=0");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (call.stdinPipe)
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  if (m_outPiped)
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  else if (!call.stdoutFile.empty())
    posix_spawn_file_actions_addopen(&actions, 1, call.stdoutFile.c_str(), O_WRONLY, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 1, m_outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fdPipe[0] >= 0) posix_spawn_file_actions_adddup2(&actions, fdPipe[0], 5);
  posix_spawn_file_actions_addchdir_np(&actions, call.workDir.c_str());
  std::vector<char*> rawArgs;
  for (std::string& a : argv) rawArgs.push_back(a.data());
  rawArgs.push_back(nullptr);
  std::vector<char*> rawEnv;
  for (std::string& e : env) rawEnv.push_back(e.data());
  rawEnv.push_back(nullptr);
  const int spawned = ::posix_spawn(&m_pid, rawArgs[0], &actions, nullptr, rawArgs.data(), rawEnv.data());
  posix_spawn_file_actions_destroy(&actions);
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
    m_feeder = std::thread([fd = inPipe[1], text = call.stdinText] {
      // A tool that stops reading early (list) must not take the test down with SIGPIPE.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;  // the tool stopped reading
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
}

CliResult CliProcess::Finish() {
  int raw = 0;
  ::waitpid(m_pid, &raw, 0);
  if (m_feeder.joinable()) m_feeder.join();
  if (m_taker.joinable()) m_taker.join();
  CliResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.signalled = WIFSIGNALED(raw);
  std::error_code missing;
  result.out = m_outPiped ? m_taken : std::filesystem::exists(m_outPath, missing) ? ReadFileBytes(m_outPath) : "";
  result.err = ReadFileBytes(m_errPath);
  std::error_code ec;
  std::filesystem::remove(m_outPath, ec);
  std::filesystem::remove(m_errPath, ec);
  std::filesystem::remove(m_inPath, ec);
  return result;
}

CliResult RunCli(const CliCall& call) { return CliProcess(call).Finish(); }

}  // namespace tamrel::test
