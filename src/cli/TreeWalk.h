// SPDX-License-Identifier: GPL-3.0-or-later
// TreeWalk: the files below the paths given, in a fixed order (each directory's entries sorted
// by name, depth first), for the scan. Symbolic links met in the walk are not followed unless
// asked; paths named on the command line are. A directory already on the way down (a link loop)
// or already walked is not entered again, and with one file system only, no other is entered.
// What cannot be read is reported, and the walk goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tamrel::cli {

struct WalkOptions {
  int maxDepth = -1;  // levels below the paths given; -1: no limit
  bool followSymlinks = false;
  bool oneFileSystem = false;
};

struct WalkEvent {
  enum class Kind {
    File,        // a regular file (or, following links, a link to one)
    Unreadable,  // a path that could not be examined or a directory that could not be read
    LinkLoop,    // a link back to a directory on the way down, not followed
  };
  Kind kind = Kind::File;
  std::string path;
  int error = 0;          // errno for Unreadable
  std::string what;       // Unreadable: what failed ("cannot read directory", ...)
  bool followed = false;  // File: reached through a symbolic link, which is to be followed
};

struct WalkCounts {
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
};

// Calls visit for every event in walk order; visit returns false to end the walk early.
WalkCounts WalkTree(const std::vector<std::string>& paths, const WalkOptions& options,
                    const std::function<bool(WalkEvent)>& visit);

}  // namespace tamrel::cli
