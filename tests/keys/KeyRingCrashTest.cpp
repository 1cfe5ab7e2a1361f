// SPDX-License-Identifier: GPL-3.0-or-later
// A process killed while it changes a key ring leaves the key ring as it was before or after
// the change in progress: whole records, sorted, nothing duplicated or cut.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "TempDir.h"
#include "forge/KeyForge.h"
#include "keys/KeyRingFile.h"

namespace tamrel::keys {
namespace {

// One change of the sequence that the killed process runs: an insertion, or a deletion of
// the selected records.
struct Change {
  TPubKeyRecord record;
  std::vector<bool> selected;  // empty for an insertion
};

std::string SurnameFor(std::uint64_t n) { return "L" + std::to_string((n * 2654435761u) % 100003u); }

// Change j of round r of a key ring holding `count` records; the same on both sides of fork.
Change ChangeFor(int round, std::uint32_t j, std::size_t count) {
  Change change;
  if (j % 4 == 3 && count > 2) {
    change.selected.assign(count, false);
    change.selected[(j * 37u + static_cast<unsigned>(round) * 11u) % count] = true;
    change.selected[(j * 101u + 7u) % count] = true;
    return change;
  }
  const std::string name = "K" + std::to_string(round) + "." + std::to_string(j) + " " +
                           SurnameFor(static_cast<std::uint64_t>(round) * 1000 + j);
  change.record =
      forge::SyntheticRecord(name, static_cast<std::uint8_t>(j % 3), 1000000u * static_cast<unsigned>(round) + j);
  return change;
}

bool KeyLess(const TPubKeyRecord& a, const TPubKeyRecord& b) {
  return NameSortKey(a.UserName()) < NameSortKey(b.UserName());
}

// The expected effect of a change on the records, stated independently of the file code.
void Apply(std::vector<TPubKeyRecord>& records, const Change& change) {
  if (change.selected.empty()) {
    records.insert(std::upper_bound(records.begin(), records.end(), change.record, KeyLess), change.record);
    return;
  }
  std::vector<TPubKeyRecord> kept;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (!change.selected[i]) kept.push_back(records[i]);
  records = std::move(kept);
}

std::string Image(const std::vector<TPubKeyRecord>& records) {
  std::string bytes = "TMRKR30";
  for (const TPubKeyRecord& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), kRecordSize);
  return bytes;
}

// The child: changes the key ring one change after another and reports each finished change
// number on the pipe, until killed.
[[noreturn]] void RunChanges(const std::filesystem::path& path, int round, std::size_t count, int reportFd) {
  for (std::uint32_t j = 0; j < 100000; ++j) {
    const Change change = ChangeFor(round, j, count);
    const app::Status status = change.selected.empty() ? InsertKeyRecord(path, count, change.record)
                                                       : DeleteKeyRecords(path, count, change.selected);
    if (!status) _exit(2);
    count = count + (change.selected.empty() ? 1 : 0) -
            static_cast<std::size_t>(std::count(change.selected.begin(), change.selected.end(), true));
    if (::write(reportFd, &j, sizeof j) != sizeof j) _exit(3);
  }
  _exit(0);
}

TEST(KeyRingCrash, KilledChangesLeaveEitherTheOldOrTheNewKeyRing) {
  test::TempDir dir(/*preferRam=*/true);
  const auto path = dir.path() / "ring.tpk";
  std::vector<TPubKeyRecord> records;
  for (std::uint32_t i = 0; i < 500; ++i)
    records.push_back(forge::SyntheticRecord("Init" + std::to_string(i) + " " + SurnameFor(i + 777777),
                                             static_cast<std::uint8_t>(i % 3), i));
  std::stable_sort(records.begin(), records.end(), KeyLess);
  forge::WriteKeyRingFile(path, records);

  std::mt19937 random(20240601);
  int changesSeen = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      RunChanges(path, round, records.size(), pipeFds[1]);
    }
    ::close(pipeFds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % 40000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << WEXITSTATUS(status);

    // The last change the child reported as finished; the one after it may have finished too.
    std::int64_t finished = -1;
    for (std::uint32_t j = 0; ::read(pipeFds[0], &j, sizeof j) == sizeof j;) finished = j;
    ::close(pipeFds[0]);

    std::vector<TPubKeyRecord> before = records;
    for (std::int64_t j = 0; j <= finished; ++j)
      Apply(before, ChangeFor(round, static_cast<std::uint32_t>(j), before.size()));
    std::vector<TPubKeyRecord> after = before;
    Apply(after, ChangeFor(round, static_cast<std::uint32_t>(finished + 1), after.size()));

    const std::string content = test::ReadFileBytes(path);
    ASSERT_GE(content.size(), 7u);
    ASSERT_EQ((content.size() - 7) % kRecordSize, 0u) << content.size();
    const auto read = ReadKeyRing(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_TRUE(std::is_sorted(read->begin(), read->end(), KeyLess));
    std::vector<std::string> names;
    for (const TPubKeyRecord& r : *read) names.push_back(r.UserName());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a duplicated record";

    const bool isBefore = content == Image(before);
    ASSERT_TRUE(isBefore || content == Image(after)) << "after change " << finished;
    records = isBefore ? before : after;
    changesSeen += static_cast<int>(finished + 1) + (isBefore ? 0 : 1);

    // No other key ring appears; an interrupted change may leave its hidden temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name == "ring.tpk") continue;
      EXPECT_EQ(name.rfind(".t3decrypt-", 0), 0u) << name;
      EXPECT_EQ(entry.path().extension(), ".part") << name;
    }
  }
  EXPECT_GT(changesSeen, 0);
}

}  // namespace
}  // namespace tamrel::keys
