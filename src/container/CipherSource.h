// SPDX-License-Identifier: GPL-3.0-or-later
// CipherSource: the ciphertext of one file's stored data as the container holds it, the stored
// size rounded up to whole 8-byte blocks, read from the container's reader in pieces of up to
// 8192 stored bytes (only the last piece carries padding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/Error.h"

namespace tamrel::container {

class ContainerReader;

class CipherSource {
 public:
  static constexpr std::size_t kPieceSize = 8192;

  CipherSource(ContainerReader& reader, std::uint64_t storedSize) : m_reader(reader), m_remaining(storedSize) {}

  struct Piece {
    std::size_t stored = 0;  // bytes of stored data it carries
    std::size_t padded = 0;  // bytes read: stored rounded up to a multiple of 8
  };

  // Reads the next piece into out (room for kPieceSize bytes). An empty piece at the end of the
  // data or after a failure of the reader.
  Piece Next(std::uint8_t* out);

  bool AtEnd() const { return m_remaining == 0 || m_failure.has_value(); }
  const std::optional<app::Error>& Failure() const { return m_failure; }

 private:
  ContainerReader& m_reader;
  std::uint64_t m_remaining;
  std::optional<app::Error> m_failure;
};

}  // namespace tamrel::container
