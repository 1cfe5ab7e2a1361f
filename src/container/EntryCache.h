// SPDX-License-Identifier: GPL-3.0-or-later
// EntryCache: the listed files of an unlocked container as files read at any offset, for a
// program that presents them as a file system. One entry reader at a time pulls from the
// container; what it decodes is kept in blocks of 64 KiB, the least recently used going first
// once the cache holds its bound, so rereading a head or a tail does not decode again.
//
// Stored files of a binary container under a block cipher are entered at the block an offset
// falls in, so a read costs what it reads. Other files (LZSS, PC1, armor) are decoded in order:
// a read behind the reader's place that the cache cannot serve starts again from the
// beginning. A file's CRC-32 is checked when a reader that started at its beginning reaches its
// end; a mismatch fails that read, and every later read of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Error.h"
#include "container/Container.h"
#include "container/EntryReader.h"

namespace tamrel::container {

class EntryCache {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{64} << 10;
  static constexpr std::size_t kDefaultBound = std::size_t{64} << 20;

  struct File {
    std::string name;  // the bare name files of this entry are written under
    std::size_t row = 0;
    std::uint64_t size = 0;
    std::optional<std::time_t> modified;  // nullopt when the stored date is no real date
  };

  // The container's session key must be ready; it must outlive the cache, and nothing else may
  // read from it meanwhile. Entries whose names cannot be file names, or repeat an earlier
  // entry's name, are left out and named in Refused().
  explicit EntryCache(Container& container, std::size_t bound = kDefaultBound);
  ~EntryCache();
  EntryCache(const EntryCache&) = delete;
  EntryCache& operator=(const EntryCache&) = delete;

  const std::vector<File>& Files() const { return m_files; }
  // "NAME: why", for each entry left out.
  const std::vector<std::string>& Refused() const { return m_refused; }
  // The file of that name, or nullopt.
  std::optional<std::size_t> Find(const std::string& name) const;

  // Up to n bytes of file `index` from `offset`, fewer only at its end. Error: the reader's
  // failure, or "CRC-32 failure for " + name (CrcMismatch) for the read that found it and every
  // read of that file after it.
  app::Result<std::size_t> Read(std::size_t index, std::uint64_t offset, std::uint8_t* out, std::size_t n);

  // Bytes held in the cache now.
  std::size_t CachedBytes() const { return m_cached.size() * kBlockSize; }

 private:
  using BlockKey = std::pair<std::size_t, std::uint64_t>;  // file, block number
  // Block buffers are never cleared: every byte a reader reaches is written before it is read.
  using Buffer = std::unique_ptr<std::uint8_t[]>;
  struct Block {
    Buffer bytes;
    std::size_t size = 0;
    std::list<BlockKey>::iterator use;
  };

  // Makes block `block` of file `index` available; nullptr with the error in m_error.
  const Block* Load(std::size_t index, std::uint64_t block);
  const Block* Cached(const BlockKey& key);
  void Keep(const BlockKey& key, Buffer bytes, std::size_t size);
  // A block buffer: one given back by eviction, or a new one.
  Buffer TakeBuffer();
  // Positions the reader on the file at or before `offset`; false with the error in m_error.
  bool Seek(std::size_t index, std::uint64_t offset);
  // Reads from the reader's place to `until`, keeping whole blocks; false with the error kept.
  bool Advance(std::uint64_t until);
  // The reader has delivered the whole file: the CRC-32 verdict of a reader that began at 0.
  bool Finish();
  void Fail(std::size_t index, app::Error error);

  Container& m_c;
  std::size_t m_bound;
  std::vector<File> m_files;
  std::map<std::string, std::size_t> m_byName;
  std::vector<std::string> m_refused;
  std::vector<std::optional<app::Error>> m_failed;  // per file: the failure every read repeats

  // The one reader, its file and place.
  std::unique_ptr<EntryReader> m_reader;
  std::size_t m_readerFile = 0;
  std::uint64_t m_readerAt = 0;
  Buffer m_pending;  // decoded bytes of the block the reader is in
  std::size_t m_pendingSize = 0;
  std::vector<Buffer> m_spare;  // buffers of evicted blocks, for the next ones

  std::map<BlockKey, Block> m_cached;
  std::list<BlockKey> m_uses;  // most recent first
  std::optional<app::Error> m_error;
};

}  // namespace tamrel::container
