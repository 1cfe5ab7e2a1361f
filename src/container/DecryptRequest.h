// SPDX-License-Identifier: GPL-3.0-or-later
// DecryptRequest: what a decryption run is asked to do, as a value: where the plaintext goes,
// which files, and the answers the caller already has (a destination directory, what to do
// about existing files), so that nothing has to come back disguised as a dialog's answer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "container/DataDecipher.h"

namespace tamrel::container {

class OutputSink;

// Where decrypted files go: the Target group's three choices, and two of the command-line
// tool's: nowhere (a test that checks every byte and keeps none) and a stream (one file, as it
// is decrypted); and an archive, each file one entry of it, through a sink the caller supplies.
enum class Target {
  DiskFiles = 0,
  Editor = 1,
  Clipboard = 2,
  Test = 3,
  Stream = 4,
  Archive = 5,
};

// What happens to a file in the destination that an output would replace.
enum class OverwriteRule {
  Ask,         // the overwrite question, file by file
  ReplaceAll,  // as if All had been answered
  KeepAll,     // as if No had been answered each time
};

struct DecryptRequest {
  Target target = Target::DiskFiles;
  std::vector<std::size_t> rows;  // rows of the file table to decrypt, in list order
  // DiskFiles: the destination, when the caller knows it; otherwise the destination dialog asks.
  std::optional<std::filesystem::path> destination;
  OverwriteRule overwrite = OverwriteRule::Ask;
  int outputDescriptor = -1;   // Stream: where the bytes go; the caller keeps it open
  OutputSink* sink = nullptr;  // Archive: takes the files as entries; the caller keeps it
  DecipherOptions decipher;
};

}  // namespace tamrel::container
