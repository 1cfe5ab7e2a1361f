// SPDX-License-Identifier: GPL-3.0-or-later
// Crash-safe replacement of a file: the new content goes to a temporary file in the target's
// directory, is flushed to disk and then renamed over the target, so that at any moment the
// target holds either its old or its complete new content. An uncommitted file is removed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>

#include "app/Error.h"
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
  // renames it over the target and flushes the directory entry.
  Status Commit();
  // Removes the temporary file; the target is untouched. Called by the destructor if needed.
  void Discard() noexcept;

  const std::filesystem::path& Target() const { return m_target; }
  const std::filesystem::path& TemporaryPath() const { return m_temporary; }

 private:
  AtomicFile(std::filesystem::path target, std::filesystem::path temporary, int fd);

  Status Flush();

  std::filesystem::path m_target;
  std::filesystem::path m_temporary;
  int m_fd = -1;
  WriteBuffer m_buffer;
};

// The permissions of a new file: 0666 less the process's umask.
mode_t DefaultFileMode();

// The system's text for errno, for messages that add the reason.
std::string SystemErrorText(int error);

}  // namespace tamrel::app
