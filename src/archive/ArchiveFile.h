// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveFile: the file an archive is written to, at the path the user chose. It is written
// unnamed (or under a hidden temporary name) in that directory and gets its name only once the
// archive is complete, so a run that fails or is cancelled leaves no partial archive, an
// existing file is replaced only when the user said so, and a link of that name is replaced,
// never followed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/Error.h"
#include "app/PendingFile.h"

namespace tamrel::archive {

class ArchiveFile {
 public:
  // Error: code Io with the system's reason (EISDIR for a path that names a directory).
  static app::Result<std::unique_ptr<ArchiveFile>> Create(const std::filesystem::path& path);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  int Descriptor() const { return m_file->Descriptor(); }
  // Syncs the complete archive, gives it the usual mode of a new file and its name. replace: an
  // existing entry of that name is replaced; otherwise it is kept and the error has systemError
  // EEXIST. Error: code Io; nothing of the archive remains.
  app::Status Publish(bool replace);

 private:
  ArchiveFile(int dirFd, std::string name) : m_dirFd(dirFd), m_name(std::move(name)) {}

  int m_dirFd;
  std::string m_name;
  std::unique_ptr<app::PendingFile> m_file;  // declared after the directory it lives in
};

}  // namespace tamrel::archive
