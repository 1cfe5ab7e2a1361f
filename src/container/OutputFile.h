// SPDX-License-Identifier: GPL-3.0-or-later
// A decrypted file on its way to the destination directory: written to a temporary file
// there and renamed over the target only once it is complete, so that an existing file is
// never lost to a cancelled or failed run and no partial file is left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/AtomicFile.h"
#include "app/Error.h"

namespace tamrel::container {

// The bare file name a stored name may be written under: its last component, with "/",
// "\" and a drive prefix such as "C:" all taken as separators. nullopt for a name that
// cannot be a plain file name (empty, ".", "..", or holding a NUL byte).
std::optional<std::string> BareOutputName(const std::string& storedName);

class OutputFile {
 public:
  static app::Result<std::unique_ptr<OutputFile>> Create(const std::filesystem::path& target);

  app::Status Write(const std::uint8_t* data, std::size_t length);
  // Completes the file: gives it the MS-DOS packed date (local time) and puts it in place.
  app::Status Commit(std::uint32_t dosDate);
  // Drops the partial file; the target is untouched.
  void Discard() { m_file->Discard(); }

 private:
  explicit OutputFile(std::unique_ptr<app::AtomicFile> file) : m_file(std::move(file)) {}
  std::unique_ptr<app::AtomicFile> m_file;
};

}  // namespace tamrel::container
