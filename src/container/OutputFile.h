// SPDX-License-Identifier: GPL-3.0-or-later
// A decrypted file on its way into the destination directory: written to a temporary file
// there (mode 0600) and renamed over the target only once it is complete and has its date and
// final mode, so that an existing file is never lost to a cancelled or failed run, no partial
// file is left behind, and a link of the target's name is replaced, never followed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Error.h"
#include "app/WriteBuffer.h"

namespace tamrel::container {

// The bare file name a stored name may be written under: its last component, with "/",
// "\" and a drive prefix such as "C:" all taken as separators. nullopt for a name that
// cannot be a plain file name (empty, ".", "..", or holding a control character or NUL).
std::optional<std::string> BareOutputName(const std::string& storedName);

class OutputFile {
 public:
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Error: code Io with the system's reason.
  app::Status Write(const std::uint8_t* data, std::size_t length);
  // Completes the file: flushes it, gives it its mode and the MS-DOS packed date (local time),
  // and renames it over the target. On error nothing of it remains.
  app::Status Commit(std::uint32_t dosDate);
  // Drops the partial file; the target is untouched. Called by the destructor if needed.
  void Discard() noexcept;

 private:
  friend class OutputDirectory;
  OutputFile(int directoryFd, std::string name, std::string temporary, int fd, mode_t mode);
  app::Status Flush();
  app::Status Fail(int error);

  int m_directoryFd;  // owned by the OutputDirectory
  std::string m_name;
  std::string m_temporary;
  int m_fd;
  mode_t m_mode;
  app::WriteBuffer m_buffer;
};

}  // namespace tamrel::container
