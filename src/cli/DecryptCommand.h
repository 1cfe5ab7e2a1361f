// SPDX-License-Identifier: GPL-3.0-or-later
// `decrypt CONTAINER [NAME...]` and `test CONTAINER`: decrypting all or named files into a
// directory or one to standard output, or only checking every file without keeping anything.
#pragma once

#include <string>
#include <vector>

#include "cli/ContainerSession.h"

namespace tamrel::cli {

struct DecryptOptions {
  std::string container;
  std::vector<std::string> names;  // empty: every file
  std::string directory = ".";
  bool toStdout = false;
  bool testOnly = false;
  bool json = false;
  Overwrite overwrite = Overwrite::Ask;
};

int RunDecrypt(const CommonOptions& options, const DecryptOptions& decrypt);

}  // namespace tamrel::cli
