// SPDX-License-Identifier: GPL-3.0-or-later
// The chain that decrypts one file's data, from the reader to the sink: ciphertext pieces,
// deciphering (on several cores for large files), LZSS or stored, the checksum tap (CRC-32,
// and the run's SHA-1 when a signature is checked), the progress stage and the sink stage.
// It stops at the end of the data, at a reader failure, at a failed write or at Cancel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "app/Error.h"
#include "container/DataDecipher.h"
#include "container/DataStop.h"
#include "container/OutputSink.h"
#include "container/ProgressStage.h"

namespace tamrel::crypto {
class Sha;
}

namespace tamrel::container {

class ContainerReader;
class SessionCipher;
struct LocalHeader;

struct ChainResult {
  std::uint32_t crc = 0;                    // CRC-32 of the bytes the chain produced
  std::optional<app::Error> readerFailure;  // the reader failed where the pieces ended
};

struct ChainParts {
  ContainerReader& reader;
  SessionCipher& cipher;
  OutputSink& sink;
  app::ByteProgressWindow& window;
  RunMeter& meter;
  crypto::Sha* digest;  // fed when not null
  DecipherOptions decipher;
};

// Runs the file's data (its method must be known) from the data IV on; the reader stands at the
// start of the stored data. Why it stopped early is in `stop` and the result.
ChainResult RunFileChain(const ChainParts& parts, const LocalHeader& header, const std::array<std::uint8_t, 8>& iv,
                         DataStop& stop);

}  // namespace tamrel::container
