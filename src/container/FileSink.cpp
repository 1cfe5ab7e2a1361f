// SPDX-License-Identifier: GPL-3.0-or-later
// Decrypted files in the destination directory.
#include "container/FileSink.h"

#include <cerrno>

namespace tamrel::container {

FileSink::FileSink(const std::filesystem::path& directory) {
  auto opened = OutputDirectory::Open(directory);
  if (opened)
    m_directory = std::move(*opened);
  else
    m_openError = opened.error();
}

bool FileSink::WouldReplace(const std::string& name) { return m_directory && m_directory->Holds(name); }

app::Status FileSink::Begin(const std::string& name) {
  if (!m_directory) return *m_openError;
  auto created = m_directory->Create(name);
  if (!created) return created.error();
  m_file = std::move(*created);
  return app::Ok();
}

app::Status FileSink::Write(std::span<const std::uint8_t> bytes) { return m_file->Write(bytes.data(), bytes.size()); }

app::Status FileSink::Keep(std::uint32_t dosDate, bool replace) {
  app::Status kept = m_file->Commit(dosDate, replace);
  // A file that appeared meanwhile leaves the output pending: the run asks what to do.
  if (!kept && kept.error().systemError == EEXIST && !replace) return kept;
  m_file.reset();
  return kept;
}

void FileSink::Rename(const std::string& name) {
  if (m_file) m_file->Rename(name);
}

void FileSink::Drop() { m_file.reset(); }

}  // namespace tamrel::container
