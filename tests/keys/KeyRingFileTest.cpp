// SPDX-License-Identifier: GPL-3.0-or-later
// Key ring files: reading hostile files, record by record and from pipes, reading one record,
// sorted insertion, deletion, creation and the refusal of a key ring changed behind the
// caller's back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "TempDir.h"
#include "forge/KeyForge.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {
namespace {

using app::ErrorCode;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Every key ring image starts with these seven bytes; whole records follow, 676 bytes each, as the
// size checks below (7 + 676 n) require.
const std::string kMagic = "TMRKR30";

// The id becomes the record's key ID, which Ids reads back, so a test can tell apart records whose
// names sort as equal.
TPubKeyRecord Rec(const std::string& name, std::uint32_t id = 0) { return forge::SyntheticRecord(name, 1, id); }

// Builds the exact bytes a file holding these records must contain: the magic, then each record's
// raw bytes in order, with no trailing bytes; tests compare whole files against it.
std::string Image(const std::vector<TPubKeyRecord>& records) {
  std::string bytes = kMagic;
  for (const TPubKeyRecord& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize);
  return bytes;
}

// Record i gets key ID i, so Records({"Ann", "Carl"}) gives Ann id 0 and Carl id 1, which is why
// later expectations write Rec("Ann", 0) and Rec("Carl", 1).
std::vector<TPubKeyRecord> Records(const std::vector<std::string>& names) {
  std::vector<TPubKeyRecord> records;
  for (std::size_t i = 0; i < names.size(); ++i) records.push_back(Rec(names[i], static_cast<std::uint32_t>(i)));
  return records;
}

// A failed reading counts as a non-fatal test failure and yields an empty list, so the caller's
// comparison of names then fails as well instead of the test stopping here.
std::vector<std::string> Names(const std::filesystem::path& path) {
  const auto records = ReadKeyRing(path);
  EXPECT_TRUE(records.ok()) << records.error().message;
  std::vector<std::string> names;
  if (records)
    for (const TPubKeyRecord& r : *records) names.push_back(r.UserName());
  return names;
}

// Unlike Names, a failed reading is not reported here; it just yields an empty list.
std::vector<std::uint32_t> Ids(const std::filesystem::path& path) {
  std::vector<std::uint32_t> ids;
  if (const auto records = ReadKeyRing(path))
    for (const TPubKeyRecord& r : *records) ids.push_back(r.KeyID());
  return ids;
}

// Sorted so that comparisons do not depend on the order the directory lists its entries; tests use
// it to show that no temporary file was left behind.
std::vector<std::string> DirectoryEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file is a key ring only if its first seven bytes are exactly the magic; after that only whole
// records count, so 7 + 675 bytes give 0 records and 7 + 3 × 676 + 100 bytes give 3.
TEST(KeyRingFile, ReadingGivesTheWholeRecordsOrUnrecognizedFormat) {
  const std::vector<TPubKeyRecord> three = Records({"Ann Lee <alee>", "Bob", "Carl Zed"});
  const struct {
    const char* what;
    std::string content;
    int records;  // -1: not a key ring
  } cases[] = {
      {"magic only", kMagic, 0},
      {"empty file", "", -1},
      {"6 bytes", "TMRKR3", -1},
      {"wrong seventh byte", "TMRKR31", -1},
      {"lower-case magic", "tmrkr30", -1},
      {"shifted magic", "XTMRKR30" + std::string(676, 'a'), -1},
      {"partial record only", kMagic + std::string(675, 'a'), 0},
      {"three records and 100 bytes", Image(three) + std::string(100, '\xFF'), 3},
      {"three records exactly", Image(three), 3},
  };
  // Each case gets its own directory, so a file from one case cannot affect another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir / "ring.tpk";
    WriteFileBytes(path, c.content);
    const auto records = ReadKeyRing(path);
    // For rejected files, both the error code and the exact message are part of what callers rely
    // on.
    if (c.records < 0) {
      ASSERT_FALSE(records.ok());
      EXPECT_EQ(records.error().code, ErrorCode::UnsupportedFormat);
      EXPECT_EQ(records.error().message, "Unrecognized format in " + path.string());
      continue;
    }
    ASSERT_TRUE(records.ok()) << records.error().message;
    ASSERT_EQ(records->size(), static_cast<std::size_t>(c.records));
    // The expected records are the first ones of `three`; cases with 0 records skip this loop.
    for (std::size_t i = 0; i < records->size(); ++i) EXPECT_EQ((*records)[i].bytes, three[i].bytes);
  }
}

// 150 records followed by 675 bytes, one short of a record, check that reading, reading one
// record, deletion and insertion all handle a large file whole and ignore the tail.
TEST(KeyRingFile, LargeKeyRingsAreReadAndChangedWhole) {
  std::vector<TPubKeyRecord> records;
  for (std::uint32_t i = 0; i < 150; ++i) records.push_back(Rec("N" + std::to_string(1000 + i), i));
  TempDir dir;
  const auto path = dir / "big.tpk";
  WriteFileBytes(path, Image(records) + std::string(675, 'p'));

  const auto read = ReadKeyRing(path);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ((*read)[i].bytes, records[i].bytes) << i;
  // Position 149 is the last whole record; the 675 trailing bytes must not shift or extend it.
  EXPECT_EQ(ReadKeyRecord(path, 149)->bytes, records[149].bytes);

  // Indices 1, 4, 7, … 148 are selected: 50 deletions, leaving 100 records, and that 100 is the
  // count passed to the insertion below.
  std::vector<bool> selected(records.size());
  std::vector<TPubKeyRecord> kept;
  for (std::size_t i = 0; i < records.size(); ++i) {
    selected[i] = i % 3 == 1;
    if (!selected[i]) kept.push_back(records[i]);
  }
  ASSERT_TRUE(DeleteKeyRecords(path, records.size(), selected).ok());
  // The deletion also drops the 675 trailing bytes, since the expected image has none.
  EXPECT_EQ(ReadFileBytes(path), Image(kept));

  const TPubKeyRecord added = Rec("N1100a", 999);  // after "n1100 " and before "n1101 "
  ASSERT_TRUE(InsertKeyRecord(path, kept.size(), added).ok());
  // "N1101" (i = 101, and 101 % 3 is 2) survived the deletion, so find_if finds it and the new
  // record goes just before it.
  kept.insert(std::find_if(kept.begin(), kept.end(), [](const TPubKeyRecord& r) { return r.UserName() == "N1101"; }),
              added);
  EXPECT_EQ(ReadFileBytes(path), Image(kept));
}

// Each operation reports the same Io code and message for a missing file.
TEST(KeyRingFile, MissingFileOrDirectoryIsErrorOpeningForEveryOperation) {
  TempDir dir;
  const auto missing = dir / "none.tpk";
  const std::string expected = "Error opening " + missing.string();
  const std::vector<app::Error> errors = {
      ReadKeyRing(missing).error(),
      ReadKeyRecord(missing, 0).error(),
      InsertKeyRecord(missing, 0, Rec("Bob")).error(),
      DeleteKeyRecords(missing, 1, {true}).error(),
  };
  for (const app::Error& e : errors) {
    EXPECT_EQ(e.code, ErrorCode::Io);
    EXPECT_EQ(e.message, expected);
  }
  // The insertion must not create the missing file.
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A directory given as the key ring gives the same message as a missing file.
  EXPECT_EQ(ReadKeyRing(dir.path()).error().message, "Error opening " + dir.path().string());
}

// Records whose fields are out of range (a name length byte of 200, a key size of 7, impossible
// dates) must still be read back byte for byte, shown and sorted.
TEST(KeyRingFile, RecordsWithNonsenseFieldsAreReadAndListedWithoutHarm) {
  std::vector<TPubKeyRecord> records(6);
  records[0].bytes.fill('x');  // name length 200, KeySize 'x'
  records[0].bytes[0] = 200;
  records[1] = Rec("Bad Size");
  records[1].SetKeySize(7);
  records[2] = Rec("Month Zero");
  records[2].SetExpiration(2030, 0, 1);
  records[3] = Rec("Month Thirteen");
  records[3].SetExpiration(2030, 13, 1);
  records[4] = Rec("Feb ThirtyOne");
  records[4].SetExpiration(2030, 2, 31);
  records[5] = Rec("Year Zero");
  records[5].SetExpiration(0, 6, 1);
  TempDir dir;
  const auto path = dir / "bad.tpk";
  forge::WriteKeyRingFile(path, records);

  const auto read = ReadKeyRing(path);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TPubKeyRecord& r = (*read)[i];
    EXPECT_EQ(r.bytes, records[i].bytes);  // the CRC is not checked either
    // Records 2 to 5 carry impossible dates in 2030 or year 0, and each must count as expired on
    // 2024-01-01; records 0 and 1 are not checked.
    EXPECT_TRUE(IsExpired(r, {2024, 1, 1}) || i < 2) << i;
  }
  // Record 0's line shows its key ID as the hex of four 'x' bytes (0x78 each) and the name cut to
  // 64 characters, although its length byte says 200.
  EXPECT_EQ(DisplayLine((*read)[0]), "?78787878 " + std::string(64, 'x'));
  // Record 1 keeps key ID 0 from Rec; only its changed key size differs, and its line starts the
  // same way as record 0's.
  EXPECT_EQ(DisplayLine((*read)[1]).substr(0, 10), "?00000000 ");

  // Such records take part in sorting like any other.
  ASSERT_TRUE(InsertKeyRecord(path, records.size(), Rec("Zed Zed")).ok());
  // Passing 6, the true count, lets the insertion go through; the ring then holds 7 names.
  EXPECT_EQ(Names(path).size(), records.size() + 1);
}

// Positions are zero-based and only whole records exist: the 675 trailing bytes do not make a
// fourth record.
TEST(KeyRingFile, ReadKeyRecordReadsByPositionAndNeverBeyondTheLastWholeRecord) {
  const std::vector<TPubKeyRecord> three = Records({"Ann", "Bob", "Carl"});
  TempDir dir;
  const auto path = dir / "ring.tpk";
  WriteFileBytes(path, Image(three) + std::string(675, 'z'));
  for (std::size_t i = 0; i < 3; ++i) {
    const auto r = ReadKeyRecord(path, i);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->bytes, three[i].bytes);
  }
  const auto beyond = ReadKeyRecord(path, 3);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error().code, ErrorCode::Truncated);
  // The message counts from one, so position 3 is "key 4", followed by the number of whole
  // records.
  EXPECT_EQ(beyond.error().message, "Error reading key 4 from " + path.string() + ": the key ring holds 3 keys");
  // The largest possible position must be refused as well.
  EXPECT_FALSE(ReadKeyRecord(path, SIZE_MAX).ok());

  // Reading a single record checks the magic just as a whole reading does.
  WriteFileBytes(path, "TMRKR31" + Image(three).substr(7));
  EXPECT_EQ(ReadKeyRecord(path, 0).error().message, "Unrecognized format in " + path.string());
}

// The expected orders show that the sort key is not the plain name: "Bob" goes before "Ann Lee
// <alee>", a name that is a prefix goes first, and a byte above 0x7F goes after "Zed".
TEST(KeyRingFile, InsertionStoresTheRecordAfterTheLastRecordWithANotGreaterKey) {
  const struct {
    const char* what;
    std::vector<std::string> before;
    std::string name;
    std::vector<std::string> after;
  } cases[] = {
      {"between keys", {"Ann Lee <alee>", "Carl Zed"}, "Bob", {"Bob", "Ann Lee <alee>", "Carl Zed"}},
      {"empty ring", {}, "Bob", {"Bob"}},
      {"at the end", {"Ann Lee <alee>", "Carl Zed"}, "Zoe Zed", {"Ann Lee <alee>", "Carl Zed", "Zoe Zed"}},
      {"8-bit byte sorts after z", {"Bob", "Zed"}, "\xC9mile", {"Bob", "Zed", "\xC9mile"}},
      {"before an 8-bit byte", {"\xC9mile"}, "Zed", {"Zed", "\xC9mile"}},
      {"prefix sorts first", {"Bobby"}, "Bob", {"Bob", "Bobby"}},
      // A file that did not come sorted: the search from the end stops at "bob ".
      {"unsorted file", {"Carl Zed", "Bob", "Zed Zed"}, "Ann Lee", {"Carl Zed", "Bob", "Ann Lee", "Zed Zed"}},
  };
  // Each case passes the caller's count (the records written), then checks the names, the exact
  // size 7 + 676 n and that no temporary file remains.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir / "ring.tpk";
    forge::WriteKeyRingFile(path, Records(c.before));
    const TPubKeyRecord added = Rec(c.name, 1000);
    const app::Status s = InsertKeyRecord(path, c.before.size(), added);
    ASSERT_TRUE(s.ok()) << s.error().message;
    EXPECT_EQ(Names(path), c.after);
    EXPECT_EQ(std::filesystem::file_size(path), 7 + 676 * c.after.size());
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"ring.tpk"});
  }
}

// The new record, key ID 3, must land after IDs 1 and 2 and before 9.
TEST(KeyRingFile, EqualKeysGoAfterTheExistingOnes) {
  TempDir dir;
  const auto path = dir / "ring.tpk";
  forge::WriteKeyRingFile(path, {Rec("Ann Lee <alee>", 1), Rec("ann lee", 2), Rec("Carl Zed", 9)});
  ASSERT_TRUE(InsertKeyRecord(path, 3, Rec("ANN LEE <other@x>", 3)).ok());
  EXPECT_EQ(Ids(path), (std::vector<std::uint32_t>{1, 2, 3, 9}));
}

// 40 random names, some with a mail part, are inserted into a freshly created empty ring; the file
// must equal a stable sort of the insertion order, so records whose keys compare equal keep the
// order they arrived in.
TEST(KeyRingFile, InsertionsInAnyOrderGiveAStableSortByNameSortKey) {
  const char* first[] = {"Ann", "Bob", "carl", "Dora", "ed"};
  const char* last[] = {"Lee", "Zed", "lee", "Ash", ""};
  std::mt19937 random(17);
  std::vector<TPubKeyRecord> inserted;
  TempDir dir;
  const auto path = dir / "ring.tpk";
  ASSERT_TRUE(CreateKeyRing(path, false).ok());
  for (std::uint32_t id = 0; id < 40; ++id) {
    std::string name = std::string(first[random() % 5]) + " " + last[random() % 5];
    if (random() % 3 == 0) name += " <mail" + std::to_string(id) + ">";
    inserted.push_back(Rec(name, id));
    // The count passed is id, the number of records inserted so far, which is what the file holds
    // at that moment.
    ASSERT_TRUE(InsertKeyRecord(path, id, inserted.back()).ok());
  }
  std::stable_sort(inserted.begin(), inserted.end(), [](const TPubKeyRecord& a, const TPubKeyRecord& b) {
    return NameSortKey(a.UserName()) < NameSortKey(b.UserName());
  });
  EXPECT_EQ(ReadFileBytes(path), Image(inserted));
}

// The batch insertion of an import equals insertions one after another, also in a key ring that
// is not in order (each record goes after the last one, from the end, not above it), with equal
// keys, and it touches the file only at Commit.
TEST(KeyRingFile, BatchInsertionEqualsOneInsertionAfterAnother) {
  // The names include ones that differ only in case or by a mail part, a repeated name and the
  // empty name.
  const char* names[] = {"Ann Lee", "Bob", "ann lee <a@x>", "Carl Zed", "Zed", "bob", "", "Dan Ash"};
  std::mt19937 random(18);
  TempDir dir;
  const auto one = dir / "one.tpk";
  const auto batch = dir / "batch.tpk";
  // Round r starts from 3r records in random order (0 to 15), so insertion into an unsorted ring
  // is exercised as well.
  for (int round = 0; round < 6; ++round) {
    std::vector<TPubKeyRecord> initial;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(round * 3); ++i)
      initial.push_back(Rec(names[random() % 8], 100 + i));  // in no particular order
    WriteFileBytes(one, Image(initial));
    WriteFileBytes(batch, Image(initial));
    // The same 20 records go to `one` by single insertions and to `batch` through one insertion
    // object.
    auto insertion = KeyRingInsertion::Begin(batch);
    ASSERT_TRUE(insertion.ok()) << insertion.error().message;
    for (std::uint32_t id = 0; id < 20; ++id) {
      const TPubKeyRecord record = Rec(names[random() % 8], id);
      ASSERT_TRUE(InsertKeyRecord(one, initial.size() + id, record).ok());
      (*insertion)->Add(record);
    }
    // Add must not write anything; the batch file still equals its starting image.
    EXPECT_EQ(ReadFileBytes(batch), Image(initial)) << "written before Commit";
    ASSERT_TRUE((*insertion)->Commit().ok());
    // After Commit both files must be equal byte for byte.
    EXPECT_EQ(ReadFileBytes(batch), ReadFileBytes(one)) << "round " << round;
  }
}

// An import holds the key ring's lock from reading it to writing it: a key ring changed before
// it began is read as it is then, and another change waits for the lock instead of being lost.
TEST(KeyRingFile, BatchInsertionReadsTheKeyRingUnderItsLockAndOthersWait) {
  TempDir dir;
  const auto path = dir / "ring.tpk";
  WriteFileBytes(path, Image(Records({"Ann", "Carl"})));
  // A batch on a missing file fails with the same message as the other operations.
  EXPECT_EQ(KeyRingInsertion::Begin(dir / "none.tpk").error().message, "Error opening " + (dir / "none.tpk").string());
  {
    // Destroying the insertion without Commit must leave the file unchanged and remove any
    // temporary file.
    auto dropped = KeyRingInsertion::Begin(path);
    ASSERT_TRUE(dropped.ok());
    (*dropped)->Add(Rec("Bob", 5));
  }  // no Commit: unchanged, and no temporary file left behind
  EXPECT_EQ(ReadFileBytes(path), Image(Records({"Ann", "Carl"})));
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"ring.tpk"});

  auto insertion = KeyRingInsertion::Begin(path);
  ASSERT_TRUE(insertion.ok());
  // Count is the number of records read at Begin plus those added so far.
  EXPECT_EQ((*insertion)->Count(), 2u);
  (*insertion)->Add(Rec("Bob", 5));
  EXPECT_EQ((*insertion)->Count(), 3u);
  // Another change while the import holds the lock: it waits, and gives up clearly.
  LockWait brief;
  brief.limit = std::chrono::milliseconds(100);
  bool toldWaiting = false;
  brief.waiting = [&] { toldWaiting = true; };
  // The count 2 is right, since the file is unchanged until Commit, so the only cause of failure
  // is the held lock.
  const app::Status blocked = InsertKeyRecord(path, 2, Rec("Dan", 6), brief);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().message, "Error writing " + path.string() + ": another program is changing it");
  EXPECT_TRUE(toldWaiting);
  // A cancelled callback that returns true ends the wait with the Cancelled code instead of a
  // timeout.
  LockWait cancelled;
  cancelled.cancelled = [] { return true; };
  EXPECT_EQ(DeleteKeyRecords(path, 2, {true, false}, cancelled).error().code, ErrorCode::Cancelled);
  ASSERT_TRUE((*insertion)->Commit().ok());
  // Bob goes between Ann and Carl, and the insertions attempted during the lock left no trace.
  EXPECT_EQ(ReadFileBytes(path), Image({Rec("Ann", 0), Rec("Bob", 5), Rec("Carl", 1)}));
  // The lock went with the Commit.
  ASSERT_TRUE(InsertKeyRecord(path, 3, Rec("Dan", 6), brief).ok());
}

// Two writers at once, each adding its own keys through a batch: both sets end in the key ring.
TEST(KeyRingFile, ConcurrentImportsKeepEveryKey) {
  // Four threads each run five batches of three records; the final count 1 + 4 × 5 × 3 = 61 shows
  // that no commit overwrote another batch's records.
  TempDir dir;
  const auto path = dir / "ring.tpk";
  WriteFileBytes(path, Image(Records({"Ann"})));
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < 4; ++w) {
    // The names and key IDs differ for every writer, round and record.
    writers.emplace_back([&, w] {
      for (int round = 0; round < 5; ++round) {
        auto insertion = KeyRingInsertion::Begin(path);
        if (!insertion) {
          ++failures;
          return;
        }
        for (std::uint32_t k = 0; k < 3; ++k)
          (*insertion)
              ->Add(Rec("W" + std::to_string(w) + "R" + std::to_string(round) + "K" + std::to_string(k),
                        static_cast<std::uint32_t>(1000 * w + 10 * round + k)));
        if (!(*insertion)->Commit()) ++failures;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failures, 0);
  const auto read = ReadKeyRing(path);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->size(), 1u + 4 * 5 * 3);
}

// The 300 trailing bytes are dropped: the result is exactly three whole records.
TEST(KeyRingFile, InsertionDropsTrailingPartialBytes) {
  TempDir dir;
  const auto path = dir / "ring.tpk";
  WriteFileBytes(path, Image(Records({"Ann", "Carl"})) + std::string(300, 'q'));
  ASSERT_TRUE(InsertKeyRecord(path, 2, Rec("Bob", 1000)).ok());
  EXPECT_EQ(ReadFileBytes(path), Image({Rec("Ann", 0), Rec("Bob", 1000), Rec("Carl", 1)}));
}

// Each case pairs a selection with the indices that must remain, in their old order; selecting all
// of them leaves only the magic.
TEST(KeyRingFile, DeletionRemovesTheSelectedRecordsAndKeepsTheOrder) {
  const std::vector<TPubKeyRecord> five = Records({"R0", "R1", "R2", "R3", "R4"});
  const struct {
    std::vector<bool> selected;
    std::vector<std::uint32_t> kept;
  } cases[] = {
      {{false, true, false, true, false}, {0, 2, 4}},     {{true, true, true, true, true}, {}},
      {{true, false, false, false, false}, {1, 2, 3, 4}}, {{false, false, false, false, true}, {0, 1, 2, 3}},
      {{true, false, true, true, false}, {1, 4}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto path = dir / "ring.tpk";
    // "partial" is seven bytes, fewer than a record, and the deletion must drop them.
    WriteFileBytes(path, Image(five) + "partial");
    const app::Status s = DeleteKeyRecords(path, 5, c.selected);
    ASSERT_TRUE(s.ok()) << s.error().message;
    std::vector<TPubKeyRecord> expected;
    for (const std::uint32_t i : c.kept) expected.push_back(five[i]);
    EXPECT_EQ(ReadFileBytes(path), Image(expected));  // 7 + 676 n bytes, the partial bytes gone
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"ring.tpk"});
  }
}

// With nothing selected the file is not rewritten, so even the partial tail stays.
TEST(KeyRingFile, DeletingNothingLeavesTheFileUntouched) {
  TempDir dir;
  const auto path = dir / "ring.tpk";
  const std::string content = Image(Records({"R0", "R1"})) + "partial";
  WriteFileBytes(path, content);
  ASSERT_TRUE(DeleteKeyRecords(path, 2, {false, false}).ok());
  EXPECT_EQ(ReadFileBytes(path), content);
}

// The caller passes the count it last read; a file that now holds a different count is refused
// with BadArgument and left unchanged. The message gives the file's count, then the caller's.
TEST(KeyRingFile, AKeyRingChangedSinceTheCallersReadingIsRefusedUnchanged) {
  TempDir dir;
  const auto path = dir / "ring.tpk";
  const std::string content = Image(Records({"Ann", "Bob", "Carl"})) + "partial";
  WriteFileBytes(path, content);
  const std::string changed = path.string() + " was changed by another program: it holds 3 keys instead of ";

  const app::Status insert = InsertKeyRecord(path, 2, Rec("Dan"));
  ASSERT_FALSE(insert.ok());
  EXPECT_EQ(insert.error().code, ErrorCode::BadArgument);
  EXPECT_EQ(insert.error().message, changed + "2. Open the key ring again.");

  // A deletion with four flags for a file of three records is refused the same way.
  const app::Status remove = DeleteKeyRecords(path, 4, {true, false, false, false});
  ASSERT_FALSE(remove.ok());
  EXPECT_EQ(remove.error().message, changed + "4. Open the key ring again.");

  EXPECT_EQ(ReadFileBytes(path), content);
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"ring.tpk"});
}

// The magic is checked before any change, and the file stays as it was.
TEST(KeyRingFile, ChangesRefuseAFileThatIsNotAKeyRing) {
  TempDir dir;
  const auto path = dir / "notes.tpk";
  const std::string content = "TMRKR31" + std::string(676, 'a');
  WriteFileBytes(path, content);
  EXPECT_EQ(InsertKeyRecord(path, 1, Rec("Dan")).error().message, "Unrecognized format in " + path.string());
  EXPECT_EQ(DeleteKeyRecords(path, 1, {true}).error().message, "Unrecognized format in " + path.string());
  EXPECT_EQ(ReadFileBytes(path), content);
}

// With false an existing file is refused with EEXIST and kept; with true it is emptied down to the
// magic, with no temporary file left.
TEST(KeyRingFile, CreateWritesTheMagicAndEmptiesAnExistingFileOnlyWhenAskedTo) {
  TempDir dir;
  const auto path = dir / "new.tpk";
  ASSERT_TRUE(CreateKeyRing(path, false).ok());
  EXPECT_EQ(ReadFileBytes(path), kMagic);
  ASSERT_TRUE(ReadKeyRing(path).ok());
  EXPECT_TRUE(ReadKeyRing(path)->empty());

  WriteFileBytes(path, Image(Records({"Ann", "Bob"})) + "tail");
  const app::Status kept = CreateKeyRing(path, false);
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error().systemError, EEXIST);
  EXPECT_EQ(ReadFileBytes(path), Image(Records({"Ann", "Bob"})) + "tail");
  ASSERT_TRUE(CreateKeyRing(path, true).ok());
  EXPECT_EQ(ReadFileBytes(path), kMagic);
  EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"new.tpk"});

  // A missing parent directory gives Io, and the message names only the file name.
  const app::Status failed = CreateKeyRing(dir / "no such dir" / "friends.tpk", false);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, ErrorCode::Io);
  EXPECT_EQ(failed.error().message, "Error creating friends.tpk");
}

// A key ring is read record by record, the same records as a whole reading gives; one given as
// a pipe is read once, and each later reading (one record, by its position) reads that copy
// instead of waiting for a writer that is gone. It cannot be changed.
TEST(KeyRingFile, RecordByRecordAndFromAPipeTheSameRecords) {
  // The reader counts whole records only (3, despite the "partial" tail) and yields them in order,
  // then an empty optional.
  TempDir dir;
  const std::vector<TPubKeyRecord> records = Records({"Ann", "Bob", "Cid"});
  const std::string image = Image(records) + "partial";
  WriteFileBytes(dir / "ring.tpk", image);
  auto reader = KeyRingReader::Open(dir / "ring.tpk");
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ((*reader)->RecordCount(), 3u);
  for (const TPubKeyRecord& expected : records) {
    const auto next = (*reader)->Next();
    ASSERT_TRUE(next.ok() && next->has_value());
    EXPECT_EQ((*next)->bytes, expected.bytes);
  }
  EXPECT_FALSE((*reader)->Next()->has_value());

  const std::filesystem::path fifo = dir / "pipe.tpk";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO blocks until both ends are open, so the writer runs in its own thread while
  // ReadKeyRing opens the reading end.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << image; });
  const auto whole = ReadKeyRing(fifo);
  writer.join();
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  ASSERT_EQ(whole->size(), 3u);
  EXPECT_EQ((*whole)[2].bytes, records[2].bytes);
  const auto second = ReadKeyRecord(fifo, 1);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second->bytes, records[1].bytes);
  // A change would put a file in the pipe's place: refused, and the pipe stays.
  const app::Status insert = InsertKeyRecord(fifo, 3, Rec("Dan"));
  ASSERT_FALSE(insert.ok());
  // Both the single insertion and Begin refuse a path that is not a regular file, with the same
  // message.
  EXPECT_EQ(insert.error().message, "Error writing " + fifo.string() + ": it is not a regular file");
  const auto import = KeyRingInsertion::Begin(fifo);
  ASSERT_FALSE(import.ok());
  EXPECT_EQ(import.error().message, "Error writing " + fifo.string() + ": it is not a regular file");
  // The refused changes must leave the FIFO in place.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
}  // namespace tamrel::keys
