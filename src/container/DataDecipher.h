// SPDX-License-Identifier: GPL-3.0-or-later
// DataDecipher: deciphers one file's stored data as it comes from its CipherSource and hands it
// on in order, piece by piece. Small files are deciphered piece by piece on the caller's thread.
// Larger ones are read in chunks of several pieces by worker threads: CBC decryption of a chunk
// needs only its ciphertext and the last ciphertext block before it, so block-cipher chunks are
// deciphered on all cores at once, while PC1's keystream is run in order on one worker. The
// caller still receives the pieces strictly in order, with a read failure in its place, and
// memory stays bounded by a fixed pool of chunk buffers whatever the file's size.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/Error.h"
#include "container/CipherSource.h"
#include "container/DataStage.h"
#include "container/SessionCipher.h"

namespace tamrel::container {

struct DecipherOptions {
  unsigned threads = 0;                                    // worker threads; 0: one per core (at most 4)
  std::size_t chunkPieces = 8;                             // pieces per chunk handed to a worker
  std::uint64_t parallelFrom = std::uint64_t{256} * 1024;  // stored sizes below this stay on the caller's thread
};

class DataDecipher : public PieceSource {
 public:
  // cipher: keyed for the container; the run starts under the file's data IV. Serial runs
  // decipher with it directly (its chaining state moves on); parallel runs use copies of it.
  DataDecipher(SessionCipher& cipher, const std::array<std::uint8_t, 8>& iv, CipherSource& source,
               std::uint64_t storedSize, const DecipherOptions& options = {});
  ~DataDecipher() override;
  DataDecipher(const DataDecipher&) = delete;
  DataDecipher& operator=(const DataDecipher&) = delete;

  std::span<const std::uint8_t> Next() override;
  // Ends the run early: Next gives nothing more; workers finish their chunk and stop.
  void Stop();
  // The reader's failure once Next has reached it.
  const std::optional<app::Error>& Failure() const { return m_failure; }
  bool Parallel() const { return !m_workers.empty(); }

 private:
  struct Chunk;

  std::span<const std::uint8_t> NextSerial();
  void Work();
  // With m_readMutex held: reads the next chunk from the source into its slot once the slot is
  // free, and gives the chaining value it starts from; false when there is nothing left to read
  // or the run was stopped.
  bool ReadChunk(Chunk*& out, std::array<std::uint8_t, 8>& iv);

  SessionCipher& m_cipher;
  CipherSource& m_source;
  std::optional<app::Error> m_failure;
  bool m_stopped = false;

  // Serial run.
  std::unique_ptr<std::uint8_t[]> m_piece;

  // Parallel run.
  std::size_t m_chunkPieces = 0;
  std::vector<std::unique_ptr<Chunk>> m_slots;
  std::mutex m_readMutex;  // the source, the chaining value and PC1's keystream: one reader at a time
  std::array<std::uint8_t, 8> m_nextIV{};
  std::uint64_t m_nextToRead = 0;
  bool m_sourceDone = false;
  std::mutex m_mutex;  // the slots' states and m_halt
  std::condition_variable m_changed;
  bool m_halt = false;
  std::uint64_t m_nextToDeliver = 0;
  std::size_t m_pieceInChunk = 0;
  std::size_t m_offsetInChunk = 0;
  std::vector<std::thread> m_workers;
};

}  // namespace tamrel::container
