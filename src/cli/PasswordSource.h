// SPDX-License-Identifier: GPL-3.0-or-later
// Where passwords come from: a file, an open file descriptor, an environment variable, or a
// prompt on the controlling terminal with echo off. Never from a command-line argument.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crypto/SecureWipe.h"

namespace tamrel::cli {

struct PasswordOptions {
  std::string file;      // --password-file
  int fd = -1;           // --password-fd
  bool fdGiven = false;  // --password-fd was given (a negative number too)
  std::string env;       // --password-env NAME
  // The source's lines, read once before a run over several containers: each container's
  // source gives them again from the first.
  std::shared_ptr<const std::vector<crypto::SecretString>> lines;
};

// The longest password taken, in bytes without the line end: more than a terminal line holds.
// A longer line is refused, not cut, and reading stops at the limit.
inline constexpr std::size_t kMaxPasswordBytes = 4096;

class PasswordSource {
 public:
  explicit PasswordSource(PasswordOptions options) : m_options(std::move(options)) {}
  ~PasswordSource();
  PasswordSource(const PasswordSource&) = delete;
  PasswordSource& operator=(const PasswordSource&) = delete;

  // The next password: line n of the file, descriptor or variable for the n-th request (one
  // per trustee), read only when it is needed, or typed at the prompt. nullopt when none can be
  // had (also for a line longer than kMaxPasswordBytes); Failure() says why. A stop signal
  // ends a wait for the line.
  std::optional<crypto::SecretString> Next(const std::string& prompt);
  const std::string& Failure() const { return m_failure; }
  // How many lines were read before the run (PasswordOptions::lines); 0 when none were.
  std::size_t LinesRead() const { return m_options.lines ? m_options.lines->size() : 0; }
  // Every line of the given source, at most `most` of them; nullopt (Failure() set) when it
  // cannot be read, is empty or has more lines.
  std::optional<std::vector<crypto::SecretString>> AllLines(std::size_t most);
  bool Interrupted() const { return m_interrupted; }

 private:
  bool Given() const {
    return m_options.lines || !m_options.file.empty() || m_options.fdGiven || !m_options.env.empty();
  }
  // The descriptor the lines are read from; -1 (Failure() set) when it cannot be had.
  int LineSource();
  std::optional<crypto::SecretString> NextLine();
  std::optional<crypto::SecretString> NextVariableLine();
  // What the source is called in messages.
  std::string SourceName() const;
  // Refuses a line longer than kMaxPasswordBytes (Failure() set).
  std::optional<crypto::SecretString> Checked(crypto::SecretString line);

  PasswordOptions m_options;
  int m_fd = -1;
  bool m_ownsFd = false;
  bool m_ended = false;  // the source has no more lines
  std::size_t m_next = 0;
  std::size_t m_variableOffset = 0;
  std::string m_failure;
  bool m_interrupted = false;
};

}  // namespace tamrel::cli
