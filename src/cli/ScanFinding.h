// SPDX-License-Identifier: GPL-3.0-or-later
// What the scan finds in one file: each container in it opened and listed without any secret
// (a container whose headers are encrypted is described as far as its header goes), or why the
// file could not be read; and the two ways of telling it: one line for people, one JSON
// object per line for programs, with the field names of `list --json`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Error.h"
#include "cli/JsonReport.h"

namespace tamrel::cli {

struct ScanEntry {
  std::string path;
  std::optional<std::uint64_t> line;    // armor: the line of its "Begin TMRX"; binary: none
  std::optional<std::uint64_t> offset;  // armor: where that line starts in the file
  int status = 0;                       // the exit status this entry asks for
  std::optional<app::Error> error;      // what kept it from opening, or ended its listing early
  json::Json container;                 // the container's facts, null when it did not open
  bool unreadable = false;              // no container: the file itself could not be read
};

// Reads as little of the file as tells whether it holds containers, then opens each one.
// followLinks: the path may be a symbolic link (to a regular file) and is followed.
std::vector<ScanEntry> ExamineFile(const std::string& path, bool followLinks);

// An entry for a path the walk could not examine or read.
ScanEntry UnreadableEntry(const std::string& path, const std::string& what, int error);

// "PATH: binary, format 7, 160-bit Blowfish, private key, not signed, 2 files, 1234 bytes"
std::string ScanLine(const ScanEntry& entry);
// {"schema", "command": "scan", "status", "error", "path", "line", "offset", "encoding", "container"}
json::Json ScanJson(const ScanEntry& entry);
// One JSON Lines line: the object without line breaks, and one at its end.
std::string JsonLine(const json::Json& value);

}  // namespace tamrel::cli
