// SPDX-License-Identifier: GPL-3.0-or-later
// Setting the stored CRC-32 into a zip's data descriptors and central directory records.
#include "archive/ZipCrcRecords.h"

#include <algorithm>

#include "crypto/ByteOrder.h"

namespace tamrel::archive {

namespace {

constexpr std::uint32_t kDescriptorSignature = 0x08074B50;  // "PK\7\8"
constexpr std::uint32_t kDirectorySignature = 0x02014B50;   // "PK\1\2"
constexpr std::size_t kDescriptorCrcAt = 4;
// The fixed part of a central directory record; its name, extra field and comment lengths sit at
// 28, 30 and 32, and the CRC-32 at 16.
constexpr std::size_t kDirectoryFixedSize = 46;
constexpr std::size_t kDirectoryCrcAt = 16;

// Sets the CRC-32 at `at` when it is the found one.
bool CorrectAt(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t found, std::uint32_t stored) {
  // A field that is too short, or that holds any value other than found, is left untouched, so
  // only the writer's own CRC-32 is replaced.
  if (bytes.size() < at + 4 || crypto::Load32Le(bytes.data() + at) != found) return false;
  crypto::Store32Le(bytes.data() + at, stored);
  return true;
}

}  // namespace

bool CorrectDescriptor(std::span<std::uint8_t> record, std::uint32_t found, std::uint32_t stored) {
  if (record.size() < kDescriptorCrcAt + 4 || crypto::Load32Le(record.data()) != kDescriptorSignature) return false;
  return CorrectAt(record, kDescriptorCrcAt, found, stored);
}

std::size_t CorrectDirectory(std::span<std::uint8_t> directory, const std::vector<CrcCorrection>& corrections) {
  std::size_t corrected = 0;
  std::size_t at = 0;
  // Records are walked in order and the n-th is taken for entry n; the end records that follow
  // carry another signature and stop the walk.
  for (std::size_t entry = 0; directory.size() - at >= kDirectoryFixedSize; ++entry) {
    const std::uint8_t* record = directory.data() + at;
    if (crypto::Load32Le(record) != kDirectorySignature) break;
    const auto correction =
        std::find_if(corrections.begin(), corrections.end(), [&](const CrcCorrection& c) { return c.entry == entry; });
    if (correction != corrections.end() &&
        CorrectAt(directory.subspan(at), kDirectoryCrcAt, correction->found, correction->stored))
      ++corrected;
    const std::size_t variable =
        std::size_t{crypto::Load16Le(record + 28)} + crypto::Load16Le(record + 30) + crypto::Load16Le(record + 32);
    // A record whose lengths run past the end stops the walk rather than reading beyond the span.
    if (directory.size() - at - kDirectoryFixedSize < variable) break;
    at += kDirectoryFixedSize + variable;
  }
  return corrected;
}

}  // namespace tamrel::archive
