// SPDX-License-Identifier: GPL-3.0-or-later
// Checksums of the plaintext on its way out.
#include "container/ChecksumTap.h"

namespace tamrel::container {

ChecksumTap::ChecksumTap(PlainSink& next, crypto::Sha* digest) : m_next(next), m_digest(digest) {
  m_crc.CrcValue = 0xFFFFFFFFu;
}

void ChecksumTap::Write(std::span<const std::uint8_t> bytes) {
  m_crc.CrcUpdate(bytes.data(), bytes.size());
  if (m_digest != nullptr) m_digest->ShaUpdate(bytes.data(), bytes.size());
  m_next.Write(bytes);
}

}  // namespace tamrel::container
