// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file's ciphertext piece by piece.
#include "container/CipherSource.h"

#include <algorithm>

#include "container/ContainerReader.h"

namespace tamrel::container {

CipherSource::Piece CipherSource::Next(std::uint8_t* out) {
  if (AtEnd()) return {};
  const auto stored = static_cast<std::size_t>(std::min<std::uint64_t>(m_remaining, kPieceSize));
  const std::size_t padded = (stored + 7) / 8 * 8;
  const std::size_t got = m_reader.ReadBytes(out, padded);
  if (m_reader.Failed()) {
    m_failure = m_reader.Failure().value_or(app::Error::Cancel());
    return {};
  }
  if (got < padded) {
    // A binary file that ends early: no byte is taken from beyond its end.
    m_failure =
        app::Error::Make(app::ErrorCode::Truncated, app::MessageId::UnexpectedEnd, ContainerReader::kUnexpectedEnd);
    return {};
  }
  m_remaining -= stored;
  return {stored, padded};
}

}  // namespace tamrel::container
