// SPDX-License-Identifier: GPL-3.0-or-later
// A command over several containers (test or decrypt of many, or of what a scan found): each
// container run on its own, N at a time, what each said told in the order they were named, one
// line each for people or one JSON document per line, a summary, and the worst status.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Error.h"
#include "cli/JsonReport.h"
#include "cli/TerminalReport.h"

namespace tamrel::cli {

// One container of the run: its file, and where its armor block starts when a scan found it
// inside a larger text.
struct BatchItem {
  std::string path;
  std::optional<std::uint64_t> armorFrom;  // the byte offset of its "Begin TMRX" line
  std::optional<std::uint64_t> line;       // that line's number, for what is told
  std::size_t index = 0;                   // its place in the run, from 0 (set by RunBatch)
};

// What one container's run gave.
struct BatchOutcome {
  int status = 0;
  std::optional<app::Error> error;  // what decided the status
  Transcript transcript;            // what the run said
  json::Json document;              // with --json: the container's document
};

// The containers a scan's JSON Lines (scan --json) name, in order: every line that describes a
// container, damaged or not; the summary and unreadable paths are passed over. Error when the
// file cannot be read or holds a line that is not one of a scan.
app::Result<std::vector<BatchItem>> ReadScanList(const std::string& file);

// The directories the containers of a decrypt run go to, one each, in the items' order: the
// container's file name without its extension, made unique within the run ("-2", "-3", ...).
std::vector<std::string> ContainerDirectoryNames(const std::vector<BatchItem>& items);
// Makes parent/name (or takes it when it is a directory already, never through a link) and
// returns its path; made: it was made here. Error: it cannot be made, or is something else.
app::Result<std::string> MakeContainerDirectory(const std::string& parent, const std::string& name, bool& made);

struct BatchOptions {
  std::string command;  // "test" or "decrypt"
  unsigned jobs = 1;
  bool json = false;
  bool quiet = false;
};

// Runs every item through runOne, jobs at a time, and tells the outcomes in order. Returns the
// worst status.
int RunBatch(const BatchOptions& options, const std::vector<BatchItem>& items,
             const std::function<BatchOutcome(const BatchItem&)>& runOne);

}  // namespace tamrel::cli
