// SPDX-License-Identifier: GPL-3.0-or-later
// FileSink: decrypted files written into the destination directory under their bare output
// names, each through a temporary file that takes the target's place only once complete.
#pragma once

#include <filesystem>
#include <memory>

#include "container/OutputFile.h"
#include "container/OutputSink.h"

namespace tamrel::container {

class FileSink : public OutputSink {
 public:
  explicit FileSink(std::filesystem::path directory) : m_directory(std::move(directory)) {}

  bool WouldReplace(const std::string& name) override;
  app::Status Begin(const std::string& name) override;
  app::Status Write(std::span<const std::uint8_t> bytes) override;
  app::Status Keep(std::uint32_t dosDate) override;
  void Drop() override;

 private:
  std::filesystem::path m_directory;
  std::unique_ptr<OutputFile> m_file;
};

}  // namespace tamrel::container
