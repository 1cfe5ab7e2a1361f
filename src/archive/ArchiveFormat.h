// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveFormat: the kinds of archive decrypted files can be written as, and how a name or a
// word chooses one.
#pragma once

#include <optional>
#include <string_view>

namespace tamrel::archive {

enum class ArchiveFormat {
  Tar,  // POSIX tar, with pax headers only where a name or size needs them
  Zip,
};

// The format a file name asks for by its ending, ".tar" or ".zip" in any case; nullopt for
// any other name.
std::optional<ArchiveFormat> FormatOfName(std::string_view fileName);
// "tar" or "zip"; nullopt for any other word.
std::optional<ArchiveFormat> FormatNamed(std::string_view word);

}  // namespace tamrel::archive
