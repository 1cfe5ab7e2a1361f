// SPDX-License-Identifier: GPL-3.0-or-later
// The archive of `decrypt --archive`.
#include "cli/ArchiveOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/ArchiveFile.h"
#include "archive/ArchiveSink.h"
#include "cli/Diagnostics.h"
#include "cli/Signals.h"

namespace tamrel::cli {

std::optional<std::string> CheckArchiveOptions(ArchiveOptions& options) {
  const bool toStdout = options.place == kStandardStream;
  if (!options.formatWord.empty()) {
    // An explicit format word takes precedence; the dereference relies on the parser accepting
    // only tar and zip.
    options.format = *archive::FormatNamed(options.formatWord);  // the parser allows tar and zip only
  } else if (toStdout) {
    // Standard output has no name to infer a format from, so it defaults to tar.
    options.format = archive::ArchiveFormat::Tar;
  } else if (const auto byName = archive::FormatOfName(options.place)) {
    options.format = *byName;
  } else {
    return "cannot tell the archive's format from " + Quoted(options.place) +
           ": name it .tar or .zip, or give --archive-format tar|zip";
  }
  if (toStdout) {
    // An archive is binary: it would garble the terminal.
    if (::isatty(STDOUT_FILENO) == 1)
      return "--archive - writes binary data, and standard output is a terminal: redirect it or pipe it on";
    return std::nullopt;
  }
  struct stat entry {};
  // lstat does not follow a symbolic link, so a link at that name counts as existing. A name that
  // lstat cannot inspect passes this check, and Open reports any later problem.
  if (::lstat(options.place.c_str(), &entry) == 0) {
    if (S_ISDIR(entry.st_mode)) return Quoted(options.place) + " is a directory: --archive takes a file name";
    if (!options.replace) return Quoted(options.place) + " exists: give --overwrite all to replace it";
  }
  return std::nullopt;
}

app::Result<std::unique_ptr<ArchiveOutput>> ArchiveOutput::Open(const ArchiveOptions& options) {
  std::unique_ptr<ArchiveOutput> output(new ArchiveOutput());
  output->m_options = options;
  // Without a file, the archive goes to standard output.
  int fd = STDOUT_FILENO;
  if (options.place != kStandardStream) {
    auto created = archive::ArchiveFile::Create(options.place);
    if (!created)
      return app::Error::Make(app::ErrorCode::Io,
                              "cannot create " + Quoted(options.place) + ": " + created.error().message,
                              created.error().systemError);
    output->m_file = std::move(*created);
    fd = output->m_file->Descriptor();
  }
  // The sink is given a check for interruption.
  output->m_sink = std::make_unique<archive::ArchiveSink>(options.format, fd, [] { return Interrupted(); });
  return output;
}

ArchiveOutput::~ArchiveOutput() = default;

container::OutputSink& ArchiveOutput::Sink() { return *m_sink; }

app::Status ArchiveOutput::Close(bool complete) {
  // An incomplete or already abandoned archive is given up, and this counts as success.
  if (!complete || m_sink->Abandoned()) {
    m_sink->Abandon();
    return app::Ok();
  }
  if (app::Status finished = m_sink->Finish(); !finished) return finished.error();
  // Standard output has nothing to publish.
  if (!m_file) return app::Ok();
  // Only a finished archive is published under its name, replacing an existing file only when
  // replace was given.
  if (app::Status published = m_file->Publish(m_options.replace); !published)
    return app::Error::Make(app::ErrorCode::Io,
                            "cannot create " + Quoted(m_options.place) + ": " + published.error().message,
                            published.error().systemError);
  return app::Ok();
}

}  // namespace tamrel::cli
