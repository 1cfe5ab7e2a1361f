// SPDX-License-Identifier: GPL-3.0-or-later
// Reading listed files at any offset through one entry reader and a bounded block cache.
#include "container/EntryCache.h"

#include <algorithm>
#include <cstring>

#include "app/DosDate.h"
#include "app/PrintableText.h"
#include "container/OutputFile.h"

namespace tamrel::container {

namespace {

// Reading on is cheaper than entering a file afresh when the place wanted is this close ahead.
constexpr std::uint64_t kReadOnWithin = 4 * EntryCache::kBlockSize;

}  // namespace

// The bound is raised to at least one block, so the block just decoded always fits. A row is left
// out when its name cannot be a bare file name, when either size is negative, or when its name
// repeats an earlier row's, the earlier row winning. Indexes into m_files therefore differ from
// rows, and each File keeps its row.
EntryCache::EntryCache(Container& container, std::size_t bound) : m_c(container), m_bound(std::max(bound, kBlockSize)) {
  for (std::size_t row = 0; row < m_c.files.size(); ++row) {
    const LocalHeader& header = m_c.files[row].header;
    const std::string shown = app::EscapeControls(header.Name());
    const std::optional<std::string> name = BareOutputName(header.Name());
    if (!name) {
      m_refused.push_back(shown + ": its name cannot be a file name here");
    } else if (header.fileSize < 0 || header.storedSize < 0) {
      m_refused.push_back(shown + ": its header is damaged");
    } else if (!m_byName.emplace(*name, m_files.size()).second) {
      m_refused.push_back(shown + ": an earlier file has the same name");
    } else {
      m_files.push_back({*name, row, static_cast<std::uint64_t>(header.fileSize), app::DosLocalTime(header.fileDate)});
    }
  }
  // One failure slot for each kept file, all empty at first.
  m_failed.resize(m_files.size());
}

EntryCache::~EntryCache() {
  // The reader's workers stop before the container goes.
  m_reader.reset();
}

std::optional<std::size_t> EntryCache::Find(const std::string& name) const {
  const auto found = m_byName.find(name);
  if (found == m_byName.end()) return std::nullopt;
  return found->second;
}

// The count is clamped to the file's end, and an offset at or past the end gives 0. For example,
// with a size of 100000, an offset of 60000 and n of 10000: block 0 gives 5536 bytes from 60000,
// and block 1, holding 34464 bytes, gives the remaining 4464. A file that failed once returns the
// same error on every later read.
app::Result<std::size_t> EntryCache::Read(std::size_t index, std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  if (index >= m_files.size()) return app::Error::Make(app::ErrorCode::BadArgument, "no such file");
  if (m_failed[index]) return *m_failed[index];
  const std::uint64_t size = m_files[index].size;
  if (offset >= size) return std::size_t{0};
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t at = offset + done;
    const Block* block = Load(index, at / kBlockSize);
    if (block == nullptr) return *m_error;
    const std::size_t within = static_cast<std::size_t>(at % kBlockSize);
    // A block shorter than the place wanted ends the copy with fewer bytes.
    if (within >= block->size) break;
    const std::size_t take = std::min(n - done, block->size - within);
    std::memcpy(out + done, block->bytes.get() + within, take);
    done += take;
  }
  return done;
}

const EntryCache::Block* EntryCache::Load(std::size_t index, std::uint64_t block) {
  const BlockKey key{index, block};
  const std::uint64_t start = block * kBlockSize;
  const bool readerHere = m_reader && m_readerFile == index && m_readerAt == start;
  // A reader that began at the file's start reads on through blocks it meets, cached or not, so
  // that a pass in order ends with the CRC-32 verdict.
  if (!(readerHere && m_reader->StartOffset() == 0)) {
    if (const Block* cached = Cached(key)) return cached;
  }
  // The reader reads on instead of seeking when it is on this file at or before the block. That
  // applies either when the file cannot be entered midway, since a seek would start again from 0
  // anyway, or when the gap is at most 4 blocks. Example: with an enterable file and the reader at
  // 0, block 4 (262144) reads on, while block 5 (327680) seeks.
  const LocalHeader& header = m_c.files[m_files[index].row].header;
  const bool enterable = EntryReader::CanEnterMidway(m_c, header);
  const bool readOn =
      m_reader && m_readerFile == index && m_readerAt <= start && (!enterable || start - m_readerAt <= kReadOnWithin);
  if (!readOn && !Seek(index, start)) return nullptr;
  // Decoding stops at the end of the wanted block, or at the file's end if that comes first.
  if (!Advance(std::min(start + kBlockSize, m_files[index].size))) return nullptr;
  // Advance keeps each completed block, and the bound always leaves room for the newest one, so
  // the block is normally found here.
  if (const auto found = m_cached.find(key); found != m_cached.end()) return &found->second;
  m_error = app::Error::Make(app::ErrorCode::Internal, "a decoded block was not kept");
  return nullptr;
}

// A hit moves the key to the front of the use list, making it the last to be evicted.
const EntryCache::Block* EntryCache::Cached(const BlockKey& key) {
  const auto found = m_cached.find(key);
  if (found == m_cached.end()) return nullptr;
  m_uses.splice(m_uses.begin(), m_uses, found->second.use);
  return &found->second;
}

// A block already kept under the key is replaced. Least recently used blocks are dropped until one
// more fits: with the default bound of 1024 blocks, a full cache drops one. Dropped buffers go to
// m_spare for reuse.
void EntryCache::Keep(const BlockKey& key, Buffer bytes, std::size_t size) {
  const auto drop = [this](std::map<BlockKey, Block>::iterator block) {
    m_uses.erase(block->second.use);
    m_spare.push_back(std::move(block->second.bytes));
    m_cached.erase(block);
  };
  if (const auto found = m_cached.find(key); found != m_cached.end()) drop(found);
  while (!m_uses.empty() && (m_cached.size() + 1) * kBlockSize > m_bound) drop(m_cached.find(m_uses.back()));
  m_uses.push_front(key);
  Block& kept = m_cached[key];
  kept.bytes = std::move(bytes);
  kept.size = size;
  kept.use = m_uses.begin();
}

EntryCache::Buffer EntryCache::TakeBuffer() {
  if (m_spare.empty()) return Buffer(new std::uint8_t[kBlockSize]);
  Buffer buffer = std::move(m_spare.back());
  m_spare.pop_back();
  return buffer;
}

// Any half-filled pending block is discarded with the old reader. The new reader may start before
// the offset (at 0 for a file that cannot be entered midway), and m_readerAt follows where it
// actually starts.
bool EntryCache::Seek(std::size_t index, std::uint64_t offset) {
  m_reader.reset();
  m_pendingSize = 0;
  auto opened = EntryReader::OpenAt(m_c, m_files[index].row, offset);
  if (!opened) {
    Fail(index, opened.error());
    return false;
  }
  m_reader = std::move(*opened);
  m_readerFile = index;
  m_readerAt = m_reader->StartOffset();
  return true;
}

bool EntryCache::Advance(std::uint64_t until) {
  const std::size_t index = m_readerFile;
  const std::uint64_t size = m_files[index].size;
  while (m_readerAt < until) {
    if (!m_pending) m_pending = TakeBuffer();
    // The pending bytes are the start of the current block, so subtracting them from the reader's
    // place gives that block's first offset.
    const std::uint64_t blockStart = m_readerAt - m_pendingSize;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize - m_pendingSize, size - m_readerAt));
    const app::Result<std::size_t> got = m_reader->Read(m_pending.get() + m_pendingSize, want);
    if (!got) {
      Fail(index, got.error());
      return false;
    }
    m_pendingSize += *got;
    m_readerAt += *got;
    // A reader that gives nothing before the stated size has reached the end of its data early.
    if (*got == 0) {
      Fail(index, app::Error::Make(app::ErrorCode::Corrupt, app::EscapeControls(m_files[index].name) +
                                                                " is damaged: its data ends before its stated size"));
      return false;
    }
    // A block is kept when it is full, or shorter at the file's end; keeping replaces an older
    // copy decoded by an earlier pass.
    if (m_pendingSize == kBlockSize || m_readerAt == size) {
      Keep({index, blockStart / kBlockSize}, std::move(m_pending), m_pendingSize);
      m_pendingSize = 0;
    }
    if (m_readerAt == size && !Finish()) return false;
  }
  return true;
}

// Only a reader that began at 0 gets a verdict. One more read must give 0 bytes: at the end,
// EntryReader reports its CRC-32 mismatch as an error, while any byte means the data runs past the
// size in the header.
bool EntryCache::Finish() {
  if (m_reader->StartOffset() != 0) return true;
  std::uint8_t beyond = 0;
  const app::Result<std::size_t> end = m_reader->Read(&beyond, 1);
  if (!end) {
    Fail(m_readerFile, end.error());
    return false;
  }
  if (*end != 0) {
    Fail(m_readerFile, app::Error::Make(app::ErrorCode::Corrupt, app::EscapeControls(m_files[m_readerFile].name) +
                                                                     " is damaged: its data goes on beyond its size"));
    return false;
  }
  return true;
}

// The per-file copy makes every later Read of this file repeat the error; m_error serves the
// current call.
void EntryCache::Fail(std::size_t index, app::Error error) {
  m_failed[index] = error;
  m_error = std::move(error);
  m_reader.reset();
  m_pendingSize = 0;
}

}  // namespace tamrel::container
