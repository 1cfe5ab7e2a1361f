// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing an archive's format.
#include "archive/ArchiveFormat.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tamrel::archive {

namespace {

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  // tolower is given an unsigned char value, since a negative char is outside its defined range.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return lower;
}

}  // namespace

std::optional<ArchiveFormat> FormatOfName(std::string_view fileName) {
  const std::string lower = LowerAscii(fileName);
  const auto endsWith = [&](std::string_view ending) {
    // The ending must be strictly shorter than the name: "Notes.TAR" gives Tar, while ".tar" alone
    // gives nullopt.
    return lower.size() > ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0;
  };
  if (endsWith(".tar")) return ArchiveFormat::Tar;
  if (endsWith(".zip")) return ArchiveFormat::Zip;
  return std::nullopt;
}

std::optional<ArchiveFormat> FormatNamed(std::string_view word) {
  // Exact and case-sensitive: "TAR" gives nullopt.
  if (word == "tar") return ArchiveFormat::Tar;
  if (word == "zip") return ArchiveFormat::Zip;
  return std::nullopt;
}

}  // namespace tamrel::archive
