// SPDX-License-Identifier: GPL-3.0-or-later
// The start of every end-to-end fixture of the tool: a private folder with a working directory
// the tool runs in, and the call that runs it there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CliProcess.h"
#include "TempDir.h"

namespace tamrel::test {

struct CliFixture : ::testing::Test {
  TempDir root;
  std::filesystem::path work = root / "work";  // the tool's current directory

  CliFixture() { std::filesystem::create_directory(work); }

  CliCall Call(std::vector<std::string> args, std::string stdinText = {}) const {
    CliCall call;
    call.args = std::move(args);
    call.stdinText = std::move(stdinText);
    call.workDir = work;
    return call;
  }
  CliResult Run(std::vector<std::string> args, std::string stdinText = {}) const {
    return RunCli(Call(std::move(args), std::move(stdinText)));
  }
  // What the tool left in its working directory, by name.
  std::vector<std::string> WorkFiles() const { return EntryNames(work); }
};

}  // namespace tamrel::test
