// SPDX-License-Identifier: GPL-3.0-or-later
// The key ring file: "TMRKR30" followed by 676-byte records in name sort key order, and the
// five operations on it. Every change holds the key ring's lock (KeyRingLock) from reading it to
// writing it, and writes the complete new key ring to a new file beside it that takes the old
// one's place in one rename, so that a failure at any moment leaves either the old or the new
// key ring, and two programs changing it at once take turns. The new file has no name until
// the rename where the file system allows it; elsewhere a change interrupted by a crash may
// leave it behind as a hidden file ".t3decrypt-XXXXXX.part" in the key ring's directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AtomicFile.h"
#include "app/Error.h"
#include "keys/KeyRingLock.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::keys {

// Creates the file holding only the magic. replace: an existing key ring is replaced (under its
// lock); otherwise it is kept and the error has systemError EEXIST. Error: "Error creating " +
// file name without directory (Io), or the lock's.
app::Status CreateKeyRing(const std::filesystem::path& path, bool replace, const LockWait& wait = {});

// Reads a key ring record by record, in file order, through one buffer: memory does not grow
// with the key ring. A key ring that is not a regular file (a pipe) is read once, into a
// temporary file that every later reading of it reads (app::CopyOfPipe). Records are not
// checked (not even their CRC).
class KeyRingReader {
 public:
  // Opens the key ring and checks its magic. Errors: "Error opening " + path (Io);
  // "Unrecognized format in " + path (UnsupportedFormat) for a file shorter than 7 bytes or
  // with another magic; a read error names the file (Io); the temporary file's error.
  static app::Result<std::unique_ptr<KeyRingReader>> Open(const std::filesystem::path& path);
  ~KeyRingReader();
  KeyRingReader(const KeyRingReader&) = delete;
  KeyRingReader& operator=(const KeyRingReader&) = delete;

  // Whole records behind the magic when the key ring was opened.
  std::uint64_t RecordCount() const;
  // The next whole record; nullopt at the end of the file, however far it grew since it was
  // opened (a trailing partial record is ignored). Error: a read error names the file (Io).
  app::Result<std::optional<TPubKeyRecord>> Next();

 private:
  class Input;
  KeyRingReader() = default;

  std::unique_ptr<Input> m_in;
  std::uint64_t m_next = 0;  // index of the next record
  std::vector<std::uint8_t> m_chunk;
  std::uint64_t m_chunkFirst = 0;  // index of the first record in m_chunk
  std::uint64_t m_chunkRecords = 0;
};

// Visits every whole record in file order, as KeyRingReader reads them; errors as its.
app::Status ForEachKeyRecord(const std::filesystem::path& path,
                             const std::function<void(std::size_t index, const TPubKeyRecord& record)>& visit);

// All whole records in file order, held in memory; errors as KeyRingReader's.
app::Result<std::vector<TPubKeyRecord>> ReadKeyRing(const std::filesystem::path& path);

// Record `index` (0 = first) with one positioned read. Errors as ReadKeyRing, and Truncated
// for an index at or beyond the last whole record.
app::Result<TPubKeyRecord> ReadKeyRecord(const std::filesystem::path& path, std::size_t index);

// Stores `record` after the last record (counted from the end) whose name sort key is less
// than or equal to its own; in a sorted key ring, after every record with an equal key.
// `count` is the record count of the caller's last reading: a key ring that now holds another
// number of whole records was changed meanwhile and is refused (BadArgument), unchanged.
app::Status InsertKeyRecord(const std::filesystem::path& path, std::size_t count, const TPubKeyRecord& record,
                            const LockWait& wait = {});

// Several insertions written as one change, for an import: every record goes where
// InsertKeyRecord would have put it, had the records been inserted one after another into the
// key ring as it is when Begin locks it, and the new key ring replaces the old one once, at
// Commit (with the same crash safety). The lock is held from Begin to Commit or the end of the
// insertion, so keys another program adds meanwhile are added before or after, never lost.
// Until Commit the key ring is unchanged; an insertion dropped without Commit leaves it so.
class KeyRingInsertion {
 public:
  // Locks and reads the key ring and creates the new file of its replacement. Errors as for
  // InsertKeyRecord.
  static app::Result<std::unique_ptr<KeyRingInsertion>> Begin(const std::filesystem::path& path,
                                                              const LockWait& wait = {});

  KeyRingInsertion(const KeyRingInsertion&) = delete;
  KeyRingInsertion& operator=(const KeyRingInsertion&) = delete;
  ~KeyRingInsertion();

  // Records the key ring holds with those added so far.
  std::size_t Count() const { return m_records.size(); }
  void Add(const TPubKeyRecord& record);
  // Writes the key ring with every record added, and releases the lock.
  app::Status Commit();

 private:
  KeyRingInsertion() = default;

  std::filesystem::path m_path;
  std::unique_ptr<KeyRingLock> m_lock;
  std::vector<TPubKeyRecord> m_records;  // the old ones in file order, then the added ones
  std::vector<std::string> m_keys;       // their name sort keys
  std::vector<std::size_t> m_order;      // indexes into m_records in the new file order
  std::unique_ptr<app::AtomicFile> m_out;
};

// Removes every record whose index is selected and keeps the order of the others.
// `selected` has `count` entries; `count` is checked as for InsertKeyRecord. A selection of
// nothing leaves the file untouched.
app::Status DeleteKeyRecords(const std::filesystem::path& path, std::size_t count, const std::vector<bool>& selected,
                             const LockWait& wait = {});

}  // namespace tamrel::keys
