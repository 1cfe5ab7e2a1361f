// SPDX-License-Identifier: GPL-3.0-or-later
// Crash-safe replacement of a file: the new content goes to an unnamed file in the target's
// directory (a hidden temporary file where the file system has no unnamed files), is flushed to
// disk and then takes the target's place in one rename, so that at any moment the target holds
// either its old or its complete new content, and a killed program leaves nothing beside it
// (but for the instant of the rename itself). An uncommitted file is removed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>

#include "app/Error.h"
#include "app/PendingFile.h"
#include "app/SystemText.h"
#include "app/WriteBuffer.h"

namespace tamrel::app {

class AtomicFile {
 public:
  // Creates the temporary file beside the requested target. A target that is a symbolic link is
  // resolved, so the file it points to is replaced, not the link; a directory is refused.
  // Errors have code Io and the system's reason as their message.
  static Result<std::unique_ptr<AtomicFile>> Create(const std::filesystem::path& requested);

  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Buffered: a failure may show only in a later Write or in Commit.
  Status Write(const void* data, std::size_t length);
  // Flushes, gives the file the target's permissions (or the default ones for a new file),
  // puts it in the target's place and flushes the directory entry. Without replace an existing
  // target is kept and the error has systemError EEXIST.
  Status Commit(bool replace = true);
  // Removes the new content; the target is untouched. Called by the destructor if needed.
  void Discard() noexcept;

  const std::filesystem::path& Target() const { return m_target; }

 private:
  AtomicFile(std::filesystem::path target, int directoryFd, std::unique_ptr<PendingFile> file);

  Status Flush();

  std::filesystem::path m_target;
  int m_directoryFd = -1;
  std::unique_ptr<PendingFile> m_file;
  WriteBuffer m_buffer;
};

}  // namespace tamrel::app
