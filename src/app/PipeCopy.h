// SPDX-License-Identifier: GPL-3.0-or-later
// Pipes named by a path (a named pipe, a process substitution such as <(...)) for readers that
// open their file again for every operation, such as key rings: the first opening reads the
// pipe into an unlinked private temporary file, kept for the rest of the process, and every
// later opening of the same pipe reads that file. A pipe can be read only once; its copy is a
// regular file that can be opened, measured and read at any offset as often as needed.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/Error.h"

namespace tamrel::app {

// The copy of the pipe at path, as a descriptor of a regular file at offset 0 that stays open
// until the process ends (read it with ReadOnlyFile::Attach); nullopt when path is not a pipe
// (a regular file, a directory, nothing at all), to be opened as usual. Only an input that
// starts with `head` is copied beyond its first head.size() bytes, so a pipe of anything else
// never fills the temporary directory. Errors: Io with the system's reason (the pipe could not
// be read; EINTR after a stop request), or ReadOnlyFile::TemporaryFileError.
Result<std::optional<int>> CopyOfPipe(const std::filesystem::path& path, std::string_view head);

}  // namespace tamrel::app
