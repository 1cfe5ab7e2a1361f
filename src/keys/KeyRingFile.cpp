// SPDX-License-Identifier: GPL-3.0-or-later
// The key ring file operations: create, read, read one record, insert, delete.
#include "keys/KeyRingFile.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/AtomicFile.h"
#include "app/PipeCopy.h"
#include "app/ReadOnlyFile.h"

namespace tamrel::keys {

namespace {

using app::Error;
using app::ErrorCode;
using app::Result;
using app::Status;

constexpr std::uint8_t kMagic[kMagicSize] = {'T', 'M', 'R', 'K', 'R', '3', '0'};
// Records moved per read or write while a key ring is copied.
constexpr std::size_t kChunkRecords = 64;

std::uint64_t RecordOffset(std::uint64_t index) { return kMagicSize + kRecordSize * index; }

Error OpenError(const std::filesystem::path& path, int error = 0) {
  return Error::Make(ErrorCode::Io, app::MessageId::KeyRingOpenFailed, "Error opening " + path.string(), error);
}

Error ReadError(const std::filesystem::path& path, int error) {
  return Error::Make(ErrorCode::Io, app::MessageId::KeyRingIoFailed,
                     "Error reading " + path.string() + ": " + app::SystemErrorText(error), error);
}

Error ChangedError(const std::filesystem::path& path, const std::string& what) {
  return Error::Make(ErrorCode::Io, app::MessageId::KeyRingIoFailed, "Error reading " + path.string() + ": " + what);
}

Error WriteError(const Error& cause) {
  return Error::Make(ErrorCode::Io, app::MessageId::KeyRingIoFailed, "Error writing " + cause.message,
                     cause.systemError);
}

// A key ring opened for reading, closed when it goes out of scope. A pipe is read from its copy.
class InputFile {
 public:
  static Result<std::unique_ptr<InputFile>> Open(const std::filesystem::path& path) {
    auto file = std::unique_ptr<InputFile>(new InputFile(path));
    const std::string_view magic(reinterpret_cast<const char*>(kMagic), kMagicSize);
    const Result<std::optional<int>> copy = app::CopyOfPipe(path, magic);
    if (!copy && copy.error().id == app::MessageId::TemporaryFileFailed) return copy.error();
    if (!copy) return OpenError(path, copy.error().systemError);
    const app::Status opened = *copy ? file->m_file.Attach(**copy, false) : file->m_file.Open(path);
    if (!opened) return OpenError(path, opened.error().systemError);
    file->m_fromPipe = copy->has_value();
    return file;
  }

  // Read from the copy of a pipe: there is no file to change.
  bool FromPipe() const { return m_fromPipe; }

  // Reads up to `length` bytes at `offset`, fewer only at the end of the file.
  Result<std::size_t> ReadAt(std::uint8_t* data, std::size_t length, std::uint64_t offset) const {
    const std::size_t done = m_file.ReadAt(data, length, offset);
    if (m_file.ReadError() != 0) return ReadError(m_path, m_file.ReadError());
    return done;
  }

  // Reads exactly `length` bytes at `offset`; a file that ends earlier was cut meanwhile.
  Status ReadExactly(std::uint8_t* data, std::size_t length, std::uint64_t offset) const {
    const Result<std::size_t> got = ReadAt(data, length, offset);
    if (!got) return got.error();
    if (*got != length) return ChangedError(m_path, "the file ended early");
    return app::Ok();
  }

  // The 7-byte magic is there.
  Status CheckMagic() const {
    std::uint8_t magic[kMagicSize];
    const Result<std::size_t> got = ReadAt(magic, kMagicSize, 0);
    if (!got) return got.error();
    if (*got != kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0)
      return Error::Make(ErrorCode::UnsupportedFormat, app::MessageId::KeyRingUnrecognized,
                         "Unrecognized format in " + m_path.string());
    return app::Ok();
  }

  // Whole records behind the magic when the file was opened.
  std::uint64_t RecordCount() const {
    const std::uint64_t size = m_file.Size().value_or(0);
    return size < kMagicSize ? 0 : (size - kMagicSize) / kRecordSize;
  }

 private:
  explicit InputFile(std::filesystem::path path) : m_path(std::move(path)) {}

  std::filesystem::path m_path;
  mutable app::ReadOnlyFile m_file;  // reading moves its buffer, not the key ring
  bool m_fromPipe = false;
};

Result<std::unique_ptr<InputFile>> OpenKeyRing(const std::filesystem::path& path) {
  Result<std::unique_ptr<InputFile>> file = InputFile::Open(path);
  if (!file) return file;
  if (Status magic = (*file)->CheckMagic(); !magic) return magic.error();
  return file;
}

// Refuses a key ring whose record count differs from the caller's last reading: positions
// computed from that reading would name other records.
Status CheckCount(const InputFile& file, const std::filesystem::path& path, std::size_t count) {
  // A key ring given as a pipe is read from its copy; a change would put a file in its place.
  if (file.FromPipe())
    return Error::Make(ErrorCode::Io, app::MessageId::KeyRingIoFailed,
                       "Error writing " + path.string() + ": it is not a regular file");
  const std::uint64_t actual = file.RecordCount();
  if (actual == count) return app::Ok();
  return Error::Make(ErrorCode::BadArgument, app::MessageId::KeyRingIoFailed,
                     path.string() + " was changed by another program: it holds " + std::to_string(actual) +
                         " keys instead of " + std::to_string(count) + ". Open the key ring again.");
}

// The new content of a key ring on its way to the temporary file: the magic, then records
// copied from the old file or given, buffered in chunks.
class RingWriter {
 public:
  explicit RingWriter(app::AtomicFile& out) : m_out(out) {
    m_buffer.reserve(kChunkRecords * kRecordSize);
    m_buffer.insert(m_buffer.end(), kMagic, kMagic + kMagicSize);
  }

  Status Add(const std::uint8_t* record) {
    m_buffer.insert(m_buffer.end(), record, record + kRecordSize);
    return m_buffer.size() >= kChunkRecords * kRecordSize ? Flush() : app::Ok();
  }

  // Copies records [first, last) of `in`, skipping those `skip` names.
  template <typename Skip>
  Status CopyFrom(const InputFile& in, std::uint64_t first, std::uint64_t last, Skip skip) {
    std::vector<std::uint8_t> chunk(kChunkRecords * kRecordSize);
    for (std::uint64_t i = first; i < last;) {
      const std::uint64_t n = std::min<std::uint64_t>(kChunkRecords, last - i);
      if (Status s = in.ReadExactly(chunk.data(), n * kRecordSize, RecordOffset(i)); !s) return s;
      for (std::uint64_t k = 0; k < n; ++k)
        if (!skip(i + k))
          if (Status s = Add(chunk.data() + k * kRecordSize); !s) return s;
      i += n;
    }
    return app::Ok();
  }

  Status Flush() {
    Status written = m_out.Write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    if (!written) return WriteError(written.error());
    return app::Ok();
  }

  Status Commit() {
    if (Status s = Flush(); !s) return s;
    if (Status s = m_out.Commit(); !s) return WriteError(s.error());
    return app::Ok();
  }

 private:
  app::AtomicFile& m_out;
  std::vector<std::uint8_t> m_buffer;
};

Result<std::unique_ptr<app::AtomicFile>> CreateReplacement(const std::filesystem::path& path) {
  Result<std::unique_ptr<app::AtomicFile>> out = app::AtomicFile::Create(path);
  if (!out) return WriteError(out.error());
  return out;
}

// The lock of a change; a key ring that is missing fails as its opening would.
Result<std::unique_ptr<KeyRingLock>> LockKeyRing(const std::filesystem::path& path, const LockWait& wait) {
  Result<std::unique_ptr<KeyRingLock>> lock = KeyRingLock::Acquire(path, wait);
  if (!lock && lock.error().id == app::MessageId::KeyRingOpenFailed) return OpenError(path, lock.error().systemError);
  return lock;
}

}  // namespace

Status CreateKeyRing(const std::filesystem::path& path, bool replace, const LockWait& wait) {
  const Error failed =
      Error::Make(ErrorCode::Io, app::MessageId::KeyRingCreateFailed, "Error creating " + path.filename().string());
  std::unique_ptr<KeyRingLock> lock;
  std::error_code ec;
  if (replace && std::filesystem::exists(path, ec)) {
    Result<std::unique_ptr<KeyRingLock>> locked = KeyRingLock::Acquire(path, wait);
    if (!locked) return locked.error();
    lock = std::move(*locked);
  }
  Result<std::unique_ptr<app::AtomicFile>> out = app::AtomicFile::Create(path);
  if (!out) return failed;
  if (!(*out)->Write(kMagic, kMagicSize)) return failed;
  if (Status committed = (*out)->Commit(replace); !committed) {
    Error error = failed;
    error.systemError = committed.error().systemError;
    return error;
  }
  return app::Ok();
}

class KeyRingReader::Input {
 public:
  std::unique_ptr<InputFile> file;
};

Result<std::unique_ptr<KeyRingReader>> KeyRingReader::Open(const std::filesystem::path& path) {
  Result<std::unique_ptr<InputFile>> file = OpenKeyRing(path);
  if (!file) return file.error();
  std::unique_ptr<KeyRingReader> reader(new KeyRingReader);
  reader->m_in = std::make_unique<Input>();
  reader->m_in->file = std::move(*file);
  return reader;
}

KeyRingReader::~KeyRingReader() = default;

std::uint64_t KeyRingReader::RecordCount() const { return m_in->file->RecordCount(); }

Result<std::optional<TPubKeyRecord>> KeyRingReader::Next() {
  if (m_next >= m_chunkFirst + m_chunkRecords) {
    // Read to the end of the file rather than to the size seen at opening: what counts is what
    // the reads deliver, and a trailing partial record is dropped.
    m_chunk.resize(kChunkRecords * kRecordSize);
    const Result<std::size_t> got = m_in->file->ReadAt(m_chunk.data(), m_chunk.size(), RecordOffset(m_next));
    if (!got) return got.error();
    m_chunkFirst = m_next;
    m_chunkRecords = *got / kRecordSize;
    if (m_chunkRecords == 0) return std::optional<TPubKeyRecord>();
  }
  TPubKeyRecord record;
  std::memcpy(record.bytes.data(), m_chunk.data() + static_cast<std::size_t>(m_next - m_chunkFirst) * kRecordSize,
              kRecordSize);
  ++m_next;
  return std::optional<TPubKeyRecord>(record);
}

Status ForEachKeyRecord(const std::filesystem::path& path,
                        const std::function<void(std::size_t index, const TPubKeyRecord& record)>& visit) {
  Result<std::unique_ptr<KeyRingReader>> reader = KeyRingReader::Open(path);
  if (!reader) return reader.error();
  for (std::size_t index = 0;; ++index) {
    const Result<std::optional<TPubKeyRecord>> record = (*reader)->Next();
    if (!record) return record.error();
    if (!*record) return app::Ok();
    visit(index, **record);
  }
}

Result<std::vector<TPubKeyRecord>> ReadKeyRing(const std::filesystem::path& path) {
  std::vector<TPubKeyRecord> records;
  if (Status read = ForEachKeyRecord(path, [&](std::size_t, const TPubKeyRecord& r) { records.push_back(r); }); !read)
    return read.error();
  return records;
}

Result<TPubKeyRecord> ReadKeyRecord(const std::filesystem::path& path, std::size_t index) {
  Result<std::unique_ptr<InputFile>> file = OpenKeyRing(path);
  if (!file) return file.error();
  const std::uint64_t count = (*file)->RecordCount();
  if (index >= count)
    return Error::Make(ErrorCode::Truncated, app::MessageId::KeyRingIoFailed,
                       "Error reading key " + std::to_string(index + 1) + " from " + path.string() +
                           ": the key ring holds " + std::to_string(count) + (count == 1 ? " key" : " keys"));
  TPubKeyRecord record;
  const Result<std::size_t> got = (*file)->ReadAt(record.bytes.data(), kRecordSize, RecordOffset(index));
  if (!got) return got.error();
  if (*got != kRecordSize) {
    Error error = ChangedError(path, "the file ended early");
    error.code = ErrorCode::Truncated;
    return error;
  }
  return record;
}

Status InsertKeyRecord(const std::filesystem::path& path, std::size_t count, const TPubKeyRecord& record,
                       const LockWait& wait) {
  Result<std::unique_ptr<KeyRingLock>> lock = LockKeyRing(path, wait);
  if (!lock) return lock.error();
  Result<std::unique_ptr<InputFile>> opened = OpenKeyRing(path);
  if (!opened) return opened.error();
  const InputFile& in = **opened;
  if (Status s = CheckCount(in, path, count); !s) return s;

  // The slot the in-place algorithm would fill: after the last record, searching from the
  // end, whose key is not greater than the new one.
  const std::string key = NameSortKey(record.UserName());
  std::uint64_t slot = count;
  TPubKeyRecord existing;
  while (slot > 0) {
    if (Status s = in.ReadExactly(existing.bytes.data(), kRecordSize, RecordOffset(slot - 1)); !s) return s;
    if (NameSortKey(existing.UserName()) <= key) break;  // bytewise, as unsigned values
    --slot;
  }

  Result<std::unique_ptr<app::AtomicFile>> out = CreateReplacement(path);
  if (!out) return out.error();
  RingWriter writer(**out);
  const auto none = [](std::uint64_t) { return false; };
  if (Status s = writer.CopyFrom(in, 0, slot, none); !s) return s;
  if (Status s = writer.Add(record.bytes.data()); !s) return s;
  if (Status s = writer.CopyFrom(in, slot, count, none); !s) return s;
  return writer.Commit();
}

Result<std::unique_ptr<KeyRingInsertion>> KeyRingInsertion::Begin(const std::filesystem::path& path,
                                                                  const LockWait& wait) {
  Result<std::unique_ptr<KeyRingLock>> lock = LockKeyRing(path, wait);
  if (!lock) return lock.error();
  Result<std::unique_ptr<InputFile>> opened = OpenKeyRing(path);
  if (!opened) return opened.error();
  const InputFile& in = **opened;

  // What the key ring holds now, under the lock: whatever changed since the caller read it.
  const std::size_t count = static_cast<std::size_t>(in.RecordCount());
  std::unique_ptr<KeyRingInsertion> insertion(new KeyRingInsertion);
  insertion->m_path = path;
  insertion->m_lock = std::move(*lock);
  insertion->m_records.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (Status s = in.ReadExactly(insertion->m_records[i].bytes.data(), kRecordSize, RecordOffset(i)); !s)
      return s.error();
    insertion->m_keys.push_back(NameSortKey(insertion->m_records[i].UserName()));
    insertion->m_order.push_back(i);
  }
  Result<std::unique_ptr<app::AtomicFile>> out = CreateReplacement(path);
  if (!out) return out.error();
  insertion->m_out = std::move(*out);
  return insertion;
}

KeyRingInsertion::~KeyRingInsertion() = default;

void KeyRingInsertion::Add(const TPubKeyRecord& record) {
  // As InsertKeyRecord: after the last record, searching from the end, whose key is not
  // greater than the new one.
  std::string key = NameSortKey(record.UserName());
  std::size_t slot = m_order.size();
  while (slot > 0 && m_keys[m_order[slot - 1]] > key) --slot;
  m_records.push_back(record);
  m_keys.push_back(std::move(key));
  m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(slot), m_records.size() - 1);
}

Status KeyRingInsertion::Commit() {
  RingWriter writer(*m_out);
  for (const std::size_t index : m_order)
    if (Status s = writer.Add(m_records[index].bytes.data()); !s) return s;
  Status written = writer.Commit();
  m_lock.reset();
  return written;
}

Status DeleteKeyRecords(const std::filesystem::path& path, std::size_t count, const std::vector<bool>& selected,
                        const LockWait& wait) {
  assert(selected.size() == count);
  Result<std::unique_ptr<KeyRingLock>> lock = LockKeyRing(path, wait);
  if (!lock) return lock.error();
  Result<std::unique_ptr<InputFile>> opened = OpenKeyRing(path);
  if (!opened) return opened.error();
  const InputFile& in = **opened;
  if (Status s = CheckCount(in, path, count); !s) return s;
  if (std::find(selected.begin(), selected.end(), true) == selected.end()) return app::Ok();

  Result<std::unique_ptr<app::AtomicFile>> out = CreateReplacement(path);
  if (!out) return out.error();
  RingWriter writer(**out);
  const auto isSelected = [&](std::uint64_t i) { return i < selected.size() && selected[i]; };
  if (Status s = writer.CopyFrom(in, 0, count, isSelected); !s) return s;
  return writer.Commit();
}

}  // namespace tamrel::keys
