// SPDX-License-Identifier: GPL-3.0-or-later
// Decrypted files in the destination directory.
#include "container/FileSink.h"

#include <system_error>

namespace tamrel::container {

bool FileSink::WouldReplace(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(m_directory / name, ec));
}

app::Status FileSink::Begin(const std::string& name) {
  auto created = OutputFile::Create(m_directory / name);
  if (!created) return created.error();
  m_file = std::move(*created);
  return app::Ok();
}

app::Status FileSink::Write(std::span<const std::uint8_t> bytes) { return m_file->Write(bytes.data(), bytes.size()); }

app::Status FileSink::Keep(std::uint32_t dosDate) {
  app::Status kept = m_file->Commit(dosDate);
  if (!kept) m_file->Discard();
  m_file.reset();
  return kept;
}

void FileSink::Drop() {
  if (m_file) m_file->Discard();
  m_file.reset();
}

}  // namespace tamrel::container
