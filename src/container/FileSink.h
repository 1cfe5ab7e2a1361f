// SPDX-License-Identifier: GPL-3.0-or-later
// FileSink: decrypted files written into the destination directory under their bare output
// names, each through a temporary file that takes the target's place only once complete. The
// directory is opened once, when the sink is made, and every file goes into that directory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "container/OutputDirectory.h"
#include "container/OutputFile.h"
#include "container/OutputSink.h"

namespace tamrel::container {

class FileSink : public OutputSink {
 public:
  // A directory that cannot be opened makes every Begin fail with the reason.
  explicit FileSink(const std::filesystem::path& directory);

  bool WouldReplace(const std::string& name) override;
  app::Status Begin(const std::string& name) override;
  app::Status Write(std::span<const std::uint8_t> bytes) override;
  app::Status Keep(std::uint32_t dosDate, bool replace) override;
  void Rename(const std::string& name) override;
  void Drop() override;

 private:
  std::unique_ptr<OutputDirectory> m_directory;
  std::optional<app::Error> m_openError;
  std::unique_ptr<OutputFile> m_file;  // declared after the directory it lives in
};

}  // namespace tamrel::container
