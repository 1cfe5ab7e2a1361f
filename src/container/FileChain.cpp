// SPDX-License-Identifier: GPL-3.0-or-later
// Composing the stages of one file's chain.
#include "container/FileChain.h"

#include "container/ChecksumTap.h"
#include "container/CipherSource.h"
#include "container/ContainerFormat.h"
#include "container/Inflater.h"
#include "container/SinkStage.h"

namespace tamrel::container {

namespace {

// The deciphered pieces, until the data stops: the deciphering stage then winds down.
class StoppableSource : public PieceSource {
 public:
  StoppableSource(DataDecipher& decipher, const DataStop& stop) : m_decipher(decipher), m_stop(stop) {}
  std::span<const std::uint8_t> Next() override {
    if (m_stop.Stopped()) {
      m_decipher.Stop();
      return {};
    }
    return m_decipher.Next();
  }

 private:
  DataDecipher& m_decipher;
  const DataStop& m_stop;
};

}  // namespace

ChainResult RunFileChain(const ChainParts& parts, const LocalHeader& header, const std::array<std::uint8_t, 8>& iv,
                         DataStop& stop) {
  SinkStage sinkStage(parts.sink, stop);
  ProgressStage progress(sinkStage, parts.window, parts.meter, header.fileSize > 0 ? header.fileSize : 0, stop);
  ChecksumTap tap(progress, parts.digest);
  ChainResult result;
  const std::uint64_t stored = header.storedSize > 0 ? static_cast<std::uint64_t>(header.storedSize) : 0;
  if (stored > 0) {
    CipherSource source(parts.reader, stored);
    DataDecipher decipher(parts.cipher, iv, source, stored, parts.decipher);
    StoppableSource pieces(decipher, stop);
    Inflate(header.method, pieces, tap);
    // A failure of the reader counts only where the data was not stopped first.
    if (!stop.Stopped()) result.readerFailure = decipher.Failure();
  }
  result.crc = tap.Crc();
  return result;
}

}  // namespace tamrel::container
