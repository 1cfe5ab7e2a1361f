// SPDX-License-Identifier: GPL-3.0-or-later
// Deciphering a file's stored data, on worker threads for larger files.
#include "container/DataDecipher.h"

#include <algorithm>

#include "crypto/SecureWipe.h"

namespace tamrel::container {

namespace {
// Upper bound on the workers chosen from the core count; an explicit options.threads is not held
// to it.
constexpr unsigned kMostWorkers = 4;
}

// One slot of the chunk pool. Its state goes Free, then Filling once ReadChunk claims it, then
// Ready once deciphered, then Free again when Next has handed on all its pieces; it is read and
// written only under m_mutex.
struct DataDecipher::Chunk {
  enum class State {
    Free,
    Filling,
    Ready,
  };
  State state = State::Free;
  std::uint64_t sequence = 0;
  std::unique_ptr<std::uint8_t[]> bytes;
  std::vector<CipherSource::Piece> pieces;
  std::size_t length = 0;             // bytes read, all pieces padded
  bool last = false;                  // the source ended with this chunk
  std::optional<app::Error> failure;  // the reader's failure after its pieces
};

DataDecipher::DataDecipher(SessionCipher& cipher, const std::array<std::uint8_t, 8>& iv, CipherSource& source,
                           std::uint64_t storedSize, const DecipherOptions& options)
    : m_cipher(cipher), m_source(source) {
  m_cipher.StartRun(iv.data());
  // hardware_concurrency may report 0, and max keeps that at one. Example: 8 cores with threads 0
  // give min(8, 4) = 4 workers; a single core with threads 0 stays serial whatever the size.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  unsigned threads = options.threads != 0 ? options.threads : std::min(cores, kMostWorkers);
  const bool parallel = storedSize >= options.parallelFrom && (options.threads != 0 || cores > 1);
  if (!parallel) {
    m_piece = std::make_unique_for_overwrite<std::uint8_t[]>(CipherSource::kPieceSize);
    return;
  }
  // PC1's keystream runs in order: one worker overlaps it with the caller's work.
  if (!m_cipher.IsBlockCipher()) threads = 1;
  m_chunkPieces = std::max<std::size_t>(1, options.chunkPieces);
  m_nextIV = iv;
  // A pool of 2 * threads + 1 buffers, 9 for four workers. Chunk n uses slot n % slots, and a
  // reader waits while that slot is still full, so memory stays bounded however large the file.
  const std::size_t slots = 2 * threads + 1;
  for (std::size_t i = 0; i < slots; ++i) {
    auto chunk = std::make_unique<Chunk>();
    chunk->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(m_chunkPieces * CipherSource::kPieceSize);
    chunk->pieces.reserve(m_chunkPieces);
    m_slots.push_back(std::move(chunk));
  }
  m_workers.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { Work(); });
}

DataDecipher::~DataDecipher() {
  Stop();
  for (std::thread& worker : m_workers) worker.join();
  for (const auto& chunk : m_slots) crypto::SecureWipe(chunk->bytes.get(), m_chunkPieces * CipherSource::kPieceSize);
  if (m_piece) crypto::SecureWipe(m_piece.get(), CipherSource::kPieceSize);
}

void DataDecipher::Stop() {
  m_stopped = true;
  if (m_workers.empty()) return;
  {
    std::lock_guard lock(m_mutex);
    m_halt = true;
  }
  m_changed.notify_all();
}

std::span<const std::uint8_t> DataDecipher::Next() {
  if (m_stopped) return {};
  if (m_workers.empty()) return NextSerial();
  for (;;) {
    // Chunks are delivered in sequence order, each from the slot its sequence maps to, after
    // waiting for a worker to make it Ready.
    Chunk& chunk = *m_slots[m_nextToDeliver % m_slots.size()];
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [&] { return chunk.state == Chunk::State::Ready && chunk.sequence == m_nextToDeliver; });
    }
    if (m_pieceInChunk < chunk.pieces.size()) {
      const CipherSource::Piece piece = chunk.pieces[m_pieceInChunk++];
      // Only the piece's stored bytes are handed on, but the offset steps over its padded length,
      // since the chunk was filled with padded pieces back to back.
      const std::span<const std::uint8_t> bytes(chunk.bytes.get() + m_offsetInChunk, piece.stored);
      m_offsetInChunk += piece.padded;
      return bytes;
    }
    // The chunk is used up: hand its buffer back for the next one.
    const bool last = chunk.last;
    std::optional<app::Error> failure = std::move(chunk.failure);
    {
      std::lock_guard lock(m_mutex);
      chunk.state = Chunk::State::Free;
    }
    m_changed.notify_all();
    ++m_nextToDeliver;
    m_pieceInChunk = 0;
    m_offsetInChunk = 0;
    if (last) {
      m_failure = std::move(failure);
      m_stopped = true;
      return {};
    }
  }
}

std::span<const std::uint8_t> DataDecipher::NextSerial() {
  const CipherSource::Piece piece = m_source.Next(m_piece.get());
  if (piece.padded == 0) {
    m_failure = m_source.Failure();
    m_stopped = true;
    return {};
  }
  m_cipher.Decrypt(m_piece.get(), piece.padded);
  return {m_piece.get(), piece.stored};
}

bool DataDecipher::ReadChunk(Chunk*& out, std::array<std::uint8_t, 8>& iv) {
  if (m_sourceDone) return false;
  Chunk& chunk = *m_slots[m_nextToRead % m_slots.size()];
  {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_halt || chunk.state == Chunk::State::Free; });
    if (m_halt) return false;
    chunk.state = Chunk::State::Filling;
    chunk.sequence = m_nextToRead;
  }
  ++m_nextToRead;
  chunk.pieces.clear();
  chunk.length = 0;
  chunk.last = false;
  chunk.failure.reset();
  while (chunk.pieces.size() < m_chunkPieces) {
    const CipherSource::Piece piece = m_source.Next(chunk.bytes.get() + chunk.length);
    if (piece.padded == 0) break;
    chunk.pieces.push_back(piece);
    chunk.length += piece.padded;
  }
  if (m_source.AtEnd()) {
    m_sourceDone = true;
    chunk.last = true;
    chunk.failure = m_source.Failure();
  }
  // CBC: the next chunk chains on this one's last ciphertext block, taken before deciphering.
  iv = m_nextIV;
  if (chunk.length >= 8 && m_cipher.IsBlockCipher())
    m_nextIV = m_cipher.ChainAfter(chunk.bytes.get() + chunk.length - 8);
  out = &chunk;
  return true;
}

void DataDecipher::Work() {
  const bool block = m_cipher.IsBlockCipher();
  std::optional<SessionCipher> own;
  // Each block-cipher worker deciphers with its own copy, taken under m_readMutex so it is not
  // copied while a reader calls ChainAfter on the shared cipher.
  if (block) {
    std::lock_guard readLock(m_readMutex);
    own.emplace(m_cipher);
  }
  for (;;) {
    Chunk* chunk = nullptr;
    std::array<std::uint8_t, 8> iv{};
    {
      std::unique_lock readLock(m_readMutex);
      if (!ReadChunk(chunk, iv)) break;
      // PC1 is deciphered while m_readMutex is still held, so its one keystream advances over the
      // chunks in exactly the order they were read.
      if (!block) m_cipher.Decrypt(chunk->bytes.get(), chunk->length);
    }
    if (block) {
      // Each chunk restarts the copy's chain at the value ReadChunk gave, which lets chunks be
      // deciphered in any order.
      own->StartRun(iv.data());
      own->Decrypt(chunk->bytes.get(), chunk->length);
    }
    {
      std::lock_guard lock(m_mutex);
      chunk->state = Chunk::State::Ready;
    }
    m_changed.notify_all();
  }
}

}  // namespace tamrel::container
