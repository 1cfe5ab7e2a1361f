// SPDX-License-Identifier: GPL-3.0-or-later
// `keys list|create|import|export|delete RING ...`: the Keys page's flows on a key ring file.
#pragma once

#include <string>
#include <vector>

#include "cli/ContainerSession.h"

namespace tamrel::cli {

enum class KeysAction {
  List,
  Create,
  Import,
  Export,
  Delete,
};

struct KeysOptions {
  KeysAction action = KeysAction::List;
  std::string ring;
  std::vector<std::string> keyIds;  // export, delete
  std::string input = "-";          // import: a text file, or - for standard input
  std::string output;               // export: a file; empty or - for standard output
  bool force = false;               // export: replace an existing output file
  bool json = false;                // list
};

int RunKeys(const CommonOptions& options, const KeysOptions& keys);

}  // namespace tamrel::cli
