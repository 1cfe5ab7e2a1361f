// SPDX-License-Identifier: GPL-3.0-or-later
// Where passwords come from: a file, an open file descriptor, an environment variable, or a
// prompt on the terminal with echo off. Never from a command-line argument.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "crypto/SecureWipe.h"

namespace tamrel::cli {

struct PasswordOptions {
  std::string file;  // --password-file
  int fd = -1;       // --password-fd
  std::string env;   // --password-env NAME
};

class PasswordSource {
 public:
  explicit PasswordSource(PasswordOptions options) : m_options(std::move(options)) {}

  // The next password: line n of the file, descriptor or variable for the n-th request (one
  // per trustee), or typed at the prompt. nullopt when none can be had; Failure() says why.
  std::optional<crypto::SecretString> Next(const std::string& prompt);
  const std::string& Failure() const { return m_failure; }
  bool Interrupted() const { return m_interrupted; }

 private:
  bool LoadGiven();
  std::optional<crypto::SecretString> Prompt(const std::string& prompt);

  PasswordOptions m_options;
  bool m_loaded = false;
  std::vector<crypto::SecretString> m_given;
  std::size_t m_next = 0;
  std::string m_failure;
  bool m_interrupted = false;
};

}  // namespace tamrel::cli
