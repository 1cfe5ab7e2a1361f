// SPDX-License-Identifier: GPL-3.0-or-later
// A decrypted file on its way into the destination directory: written to an unnamed file there
// (or, where the file system has none, a temporary file, mode 0600) that gets the target's name
// only once it is complete and has its date and final mode, so that an existing file is never
// lost to a cancelled or failed run, no partial file is left behind (not even after a kill where
// unnamed files exist), and a link of the target's name is replaced, never followed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Error.h"
#include "app/PendingFile.h"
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
  // and gives it the target's name. replace: an existing entry of that name is replaced;
  // otherwise one that exists now (it may have appeared since the run asked) is kept, and the
  // error has systemError EEXIST with the file still pending, to be committed again or
  // discarded. On any other error nothing of it remains.
  app::Status Commit(std::uint32_t dosDate, bool replace);
  // The name Commit gives it, from now on; a bare name as OutputDirectory::Create takes.
  void Rename(std::string name) { m_name = std::move(name); }
  // Drops the partial file; the target is untouched. Called by the destructor if needed.
  void Discard() noexcept;

 private:
  friend class OutputDirectory;
  OutputFile(std::string name, std::unique_ptr<app::PendingFile> file, mode_t mode);
  app::Status Flush();
  app::Status Fail(int error);

  std::string m_name;
  std::unique_ptr<app::PendingFile> m_file;
  mode_t m_mode;
  bool m_completed = false;  // flushed, dated and synced: only the name is missing
  app::WriteBuffer m_buffer;
};

}  // namespace tamrel::container
