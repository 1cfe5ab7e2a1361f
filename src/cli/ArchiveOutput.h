// SPDX-License-Identifier: GPL-3.0-or-later
// `decrypt --archive FILE|-`: the checks of its options, and the archive a run writes into,
// on standard output or in a file that appears only once the archive is complete.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/Error.h"
#include "archive/ArchiveFormat.h"

namespace tamrel::archive {
class ArchiveFile;
class ArchiveSink;
}  // namespace tamrel::archive

namespace tamrel::container {
class OutputSink;
}

namespace tamrel::cli {

struct ArchiveOptions {
  std::string place;                                            // FILE, or - for standard output; empty: no archive
  std::string formatWord;                                       // --archive-format; empty: from the name
  bool replace = false;                                         // an existing FILE may be replaced (--overwrite all)
  archive::ArchiveFormat format = archive::ArchiveFormat::Tar;  // set by CheckArchiveOptions
};

// Chooses the format and checks what can be checked before any work; the usage error's text
// when a check fails.
std::optional<std::string> CheckArchiveOptions(ArchiveOptions& options);

class ArchiveOutput {
 public:
  // Error: the archive's file cannot be created (code Io, told as "Error creating FILE").
  static app::Result<std::unique_ptr<ArchiveOutput>> Open(const ArchiveOptions& options);
  ~ArchiveOutput();

  container::OutputSink& Sink();
  // After the run: a complete archive is ended and a file gets its name; one that is not is
  // given up (a file leaves nothing behind). Error: what kept a complete archive from being kept.
  app::Status Close(bool complete);
  bool OnStandardOutput() const { return !m_file; }

 private:
  ArchiveOutput() = default;
  ArchiveOptions m_options;
  std::unique_ptr<archive::ArchiveFile> m_file;  // none: standard output
  std::unique_ptr<archive::ArchiveSink> m_sink;  // declared after the file it writes
};

}  // namespace tamrel::cli
