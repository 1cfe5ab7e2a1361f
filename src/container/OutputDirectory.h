// SPDX-License-Identifier: GPL-3.0-or-later
// OutputDirectory: the destination directory of a decryption run, opened once. Every output
// is created, checked, dated and renamed relative to that open directory and never through a
// link, so nothing outside it is ever opened for writing, even if its path is swapped for a
// link while the run goes on.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/Error.h"

namespace tamrel::container {

class OutputFile;

class OutputDirectory {
 public:
  // Error: code Io, the system's reason as message.
  static app::Result<std::unique_ptr<OutputDirectory>> Open(const std::filesystem::path& directory);

  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  // Whether an entry of this bare name exists; a link is an entry of its own, never followed.
  bool Holds(const std::string& name) const;

  // Starts the output of this bare name as a new unnamed (or temporary) file in the directory,
  // mode 0600 until it is complete.
  // An existing directory of that name is refused (EISDIR). The directory must outlive it.
  app::Result<std::unique_ptr<OutputFile>> Create(const std::string& name) const;

 private:
  explicit OutputDirectory(int fd) : m_fd(fd) {}
  int m_fd;
};

}  // namespace tamrel::container
