// SPDX-License-Identifier: GPL-3.0-or-later
// ZipCrcRecords: a zip entry keeps the CRC-32 the container stored for its file, not the one of
// the bytes it holds, so that any unzip tool sees the damage of a file whose check failed. The
// zip writer records the CRC-32 of the bytes it was given in the entry's data descriptor and in
// its central directory record; these two fields are set to the stored value as they pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tamrel::archive {

struct CrcCorrection {
  std::size_t entry = 0;     // the entry's place in the archive, from 0
  std::uint32_t found = 0;   // the CRC-32 of the bytes the entry holds
  std::uint32_t stored = 0;  // the CRC-32 the container stored
};

// A data descriptor ("PK\7\8", the CRC-32 after it) with the found CRC-32: takes the stored one.
// False, leaving the bytes alone, for anything else.
bool CorrectDescriptor(std::span<std::uint8_t> record, std::uint32_t found, std::uint32_t stored);

// The central directory and the end records after it, as written: the record of each corrected
// entry takes its stored CRC-32 where it holds the found one. Returns how many were corrected;
// the walk stops at the first byte that is no directory record.
std::size_t CorrectDirectory(std::span<std::uint8_t> directory, const std::vector<CrcCorrection>& corrections);

}  // namespace tamrel::archive
