// SPDX-License-Identifier: GPL-3.0-or-later
// ChecksumTap: the CRC-32 of one file's bytes, and the run's SHA-1 digest over the plaintext of
// all files when a signature is to be checked, taken as the bytes pass on to the next stage.
#pragma once

#include <cstdint>

#include "container/DataStage.h"
#include "crypto/Crc.h"
#include "crypto/Sha.h"

namespace tamrel::container {

class ChecksumTap : public PlainSink {
 public:
  // digest: fed too when not null; it outlives the tap.
  ChecksumTap(PlainSink& next, crypto::Sha* digest);

  void Write(std::span<const std::uint8_t> bytes) override;
  // The finished CRC-32 of the bytes so far.
  std::uint32_t Crc() const { return m_crc.Value(); }

 private:
  PlainSink& m_next;
  crypto::Sha* m_digest;
  crypto::Crc m_crc;
};

}  // namespace tamrel::container
