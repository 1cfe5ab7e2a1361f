// SPDX-License-Identifier: GPL-3.0-or-later
// Checksums of the plaintext on its way out.
#include "container/ChecksumTap.h"

namespace tamrel::container {

ChecksumTap::ChecksumTap(PlainSink& next, crypto::Sha* digest) : m_next(next), m_digest(digest) {}

void ChecksumTap::Write(std::span<const std::uint8_t> bytes) {
  m_crc.Update(bytes);
  if (m_digest != nullptr) m_digest->Update(bytes);
  m_next.Write(bytes);
}

}  // namespace tamrel::container
