// SPDX-License-Identifier: GPL-3.0-or-later
// The key ring file: reading it whole and record by record, the names and dates every list
// shows, and the two changes (insert, delete) that copy its records into a new file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "keys/KeyRingFile.h"
#include "keys/PubKeyRecord.h"

namespace {

using tamrel::fuzz::Check;
using namespace tamrel::keys;

bool SameRecords(const std::vector<TPubKeyRecord>& a, const std::vector<TPubKeyRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].bytes != b[i].bytes) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = tamrel::fuzz::WriteScratchFile("ring.tpk", data, size);
  const auto ring = ReadKeyRing(path);
  if (!ring) {
    const std::string& message = ring.error().message;
    Check(message == "Unrecognized format in " + path.string(), "unexpected message: " + message);
    Check(!ReadKeyRecord(path, 0).ok(), "a record read from a file that is no key ring");
    return 0;
  }
  const std::vector<TPubKeyRecord>& records = *ring;
  Check(records.size() == (size - kMagicSize) / kRecordSize, "wrong record count");

  const CivilDate today{2026, 1, 1};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TPubKeyRecord& r = records[i];
    Check(r.UserName().size() <= kMaxUserName, "a name longer than its field");
    Check(KeyIdString(r).size() == 9, "a key ID string that is not 9 characters");
    (void)DisplayLine(r);
    (void)IsExpired(r, today);
    const std::string key = NameSortKey(r.UserName());
    Check(!key.empty() && key.size() <= r.UserName().size() + 1, "a name sort key of the wrong length");
    const auto one = ReadKeyRecord(path, i);
    Check(one.ok() && one->bytes == r.bytes, "a record read alone differs from the same record read whole");
  }
  Check(!ReadKeyRecord(path, records.size()).ok(), "a record read beyond the last one");

  // Insert a copy of the first record (or a blank one), then delete it again: the other
  // records keep their order, and the ring reads back as before.
  TPubKeyRecord added = records.empty() ? TPubKeyRecord{} : records.front();
  Check(static_cast<bool>(InsertKeyRecord(path, records.size(), added)), "insert failed");
  const auto grown = ReadKeyRing(path);
  Check(grown.ok() && grown->size() == records.size() + 1, "insert did not add exactly one record");
  std::size_t slot = grown->size();
  for (std::size_t i = 0; i < grown->size(); ++i) {
    const bool sameAsBefore = i < records.size() && (*grown)[i].bytes == records[i].bytes;
    if (!sameAsBefore) {
      slot = i;
      break;
    }
  }
  if (slot == grown->size()) slot = records.size();  // added at the end
  Check((*grown)[slot].bytes == added.bytes, "the inserted record is not where the others first differ");
  std::vector<bool> selected(grown->size(), false);
  selected[slot] = true;
  Check(static_cast<bool>(DeleteKeyRecords(path, grown->size(), selected)), "delete failed");
  const auto shrunk = ReadKeyRing(path);
  Check(shrunk.ok() && SameRecords(*shrunk, records), "insert then delete did not give the records back");
  return 0;
}
