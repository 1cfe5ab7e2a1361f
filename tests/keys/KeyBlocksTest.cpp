// SPDX-License-Identifier: GPL-3.0-or-later
#include "keys/KeyBlocks.h"

#include <gtest/gtest.h>

#include <map>

#include "ScriptedInteraction.h"
#include "TempDir.h"
#include "forge/KeyForge.h"
#include "keys/KeyRingFile.h"
#include "keys/KeyRingFlow.h"

namespace tamrel::keys {
namespace {

using test::ScriptedInteraction;
using test::TempDir;

// Real keys are slow to make; each is made once per run.
const TPubKeyRecord& RealKey(std::uint8_t size, std::uint32_t id, const std::string& name = "",
                             CivilDate expires = {2030, 6, 15}) {
  // Cached per argument combination, including the default owner name filled in below. std::map
  // nodes never move, so the returned reference stays valid when later keys are added. The last
  // argument to ForgeKey depends only on id and size, so a given pair always gets the same value.
  static std::map<std::tuple<int, std::uint32_t, std::string, int, int, int>, TPubKeyRecord> cache;
  // With no name given, id 0x100 gives the owner "Owner 256 <o256@x>", because std::to_string
  // writes decimal.
  const std::string owner = name.empty() ? "Owner " + std::to_string(id) + " <o" + std::to_string(id) + "@x>" : name;
  const auto key = std::make_tuple(size, id, owner, expires.year, expires.month, expires.day);
  auto it = cache.find(key);
  if (it == cache.end())
    it = cache.emplace(key, forge::ForgeKey(owner, size, id, "password", expires, id * 31u + size).record).first;
  return it->second;
}

// A record that cannot be turned into lines counts as a test failure and gives no lines, so the
// caller can carry on.
std::vector<std::string> Lines(const TPubKeyRecord& record) {
  auto lines = KeyBlockLines(record);
  EXPECT_TRUE(lines.ok());
  return lines.ok() ? *lines : std::vector<std::string>{};
}

void Append(app::TextBuffer& text, const std::vector<std::string>& lines) {
  for (const auto& line : lines) text.AppendParagraph(line);
}

// Every import test starts with a fresh, empty ring.tpk in a temporary folder, already opened on
// the page. page writes into editor, the same buffer the tests fill with key blocks.
struct ImportFixture : ::testing::Test {
  TempDir dir;
  app::SettingsState settings;
  ScriptedInteraction ui;
  app::TextBuffer editor;
  KeyRingFlow page{settings, ui, editor};
  std::string ring;

  void SetUp() override {
    ring = (dir / "ring.tpk").string();
    ASSERT_TRUE(CreateKeyRing(ring, true));
    OpenRing();
  }
  // The file dialog answer has to be queued before OpenKeyRing asks for it.
  void OpenRing() {
    ui.ExpectFileDialog("Select a key ring file to open", ring);
    page.OpenKeyRing();
  }
  // number is the position shown in the window caption and bits is the generator size. The tests
  // use 512, 1024 and 1536 for size classes 0, 1 and 2. cancelAfter, when given, makes the
  // scripted window request a cancel.
  void ExpectGenerator(int number, int bits, std::optional<int> cancelAfter = std::nullopt) {
    ui.ExpectBigNumProgress("Creating generator for key: " + std::to_string(number), std::to_string(bits) + "-bit g",
                            cancelAfter);
  }
};

// A block is a Begin line, the owner line, the body lines and an End line, hence body lines + 3.
// The mark is "-", "+" or "*" for size classes 0, 1 and 2. ID 47 is written as 0000002F.
TEST(KeyBlockLines, LayoutForEverySizeClass) {
  struct Case {
    std::uint8_t size;
    std::vector<std::size_t> bodyLengths;
  };
  const Case cases[] = {{0, {64, 60}}, {1, {64, 64, 64, 20}}, {2, {64, 64, 64, 64, 40}}};
  for (const Case& c : cases) {
    const auto lines = Lines(forge::SyntheticRecord("Ann Lee <alee>", c.size, 47));
    ASSERT_EQ(lines.size(), c.bodyLengths.size() + 3);
    const std::string mark = c.size == 0 ? "-" : c.size == 1 ? "+" : "*";
    EXPECT_EQ(lines[0], "Begin TmrKey30 " + mark + "0000002F");
    EXPECT_EQ(lines[1], "Ann Lee <alee>");
    for (std::size_t i = 0; i < c.bodyLengths.size(); ++i) EXPECT_EQ(lines[2 + i].size(), c.bodyLengths[i]);
  }
}

// The End line carries the expiration date as month abbreviation, day without a leading zero, and
// year.
TEST(KeyBlockLines, DateBytesAndEndLine) {
  TPubKeyRecord record = forge::SyntheticRecord("D", 0, 1);
  record.SetExpiration(2001, 3, 9);
  const auto lines = Lines(record);
  EXPECT_EQ(lines[2].substr(0, 4), "TFA7");  // 0x7D 0x13 0x09
  EXPECT_EQ(lines.back(), "End TmrKey Mar-9-2001");
}

// Year 4096 is one past the largest year a block can carry. An unknown size class shows as "?" in
// the ID.
TEST(KeyBlockLines, RecordsThatCannotBeCarriedAreRefused) {
  TPubKeyRecord late = forge::SyntheticRecord("Late", 0, 1);
  late.SetExpiration(4096, 1, 1);
  EXPECT_EQ(KeyBlockLines(late).error().message,
            "Key -00000001 cannot be exported: its expiration year is above 4095.");
  TPubKeyRecord big = forge::SyntheticRecord("Big", 0, 2);
  big.SetKeySize(3);
  EXPECT_EQ(KeyBlockLines(big).error().message, "Key ?00000002 has an invalid key size and cannot be exported.");
}

// Exports one key of each size class from a second page into the editor, then imports them into
// the fixture's empty ring. Records are compared by raw bytes, so the order they are stored in
// does not matter.
TEST_F(ImportFixture, ExportThenImportGivesIdenticalRecordsForEverySize) {
  const TPubKeyRecord keys[] = {RealKey(0, 0x100), RealKey(1, 0x101), RealKey(2, 0x102)};
  const auto source = (dir / "source.tpk").string();
  forge::WriteKeyRingFile(source, {keys[0], keys[1], keys[2]});
  KeyRingFlow sourcePage{settings, ui, editor};
  ui.ExpectFileDialog("Select a key ring file to open", source);
  sourcePage.OpenKeyRing();
  sourcePage.selected = {true, true, true};
  ui.ExpectMessage(app::MessageKind::Information, app::MessageId::KeysCopiedToEditor, "3 keys copied to editor.");
  sourcePage.ExportKeys();
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(ui.editorChanges, 1);
  EXPECT_EQ(editor.Paragraph(1), "");

  // One generator window opens per key, in text order, with the size given by the key's size
  // class.
  ExpectGenerator(1, 512);
  ExpectGenerator(2, 1024);
  ExpectGenerator(3, 1536);
  ui.ExpectInformation("3 keys added to key ring.");
  page.ImportKeys();
  EXPECT_EQ(page.keyRingLabel, "3 keys in ring.tpk");
  EXPECT_EQ(ui.meters.back(), 100);
  const auto records = ReadKeyRing(ring);
  ASSERT_TRUE(records.ok());
  ASSERT_EQ(records->size(), 3u);
  for (const TPubKeyRecord& key : keys) {
    const bool found =
        std::any_of(records->begin(), records->end(), [&](const TPubKeyRecord& r) { return r.bytes == key.bytes; });
    EXPECT_TRUE(found) << KeyIdString(key);
  }
}

// The Begin and End lines are lowercased to show the keywords are matched without regard to case.
// Text before the first block is skipped.
TEST_F(ImportFixture, OneKeyMessageNamesTheOwnerAndLowerCaseLinesAreRead) {
  auto lines = Lines(RealKey(0, 0x200, "Carl Zed <cz@x>"));
  for (char& c : lines.front()) c = static_cast<char>(std::tolower(c));
  for (char& c : lines.back()) c = static_cast<char>(std::tolower(c));
  Append(editor, {"some text", ""});
  Append(editor, lines);
  ExpectGenerator(1, 512);
  ui.ExpectInformation("Key for Carl Zed <cz@x> added to key ring.");
  page.ImportKeys();
  EXPECT_EQ(page.lines, std::vector<std::string>{"-00000200 Carl Zed <cz@x>"});
}

// The carriage return and escape byte in the owner name reach the message as the visible sequences
// \r and \x1b.
TEST_F(ImportFixture, TheOwnerNamedInTheMessageHasControlCharactersEscaped) {
  Append(editor, Lines(RealKey(0, 0x201, "Eve\r\x1b[8m <e>")));
  ExpectGenerator(1, 512);
  ui.ExpectInformation("Key for Eve\\r\\x1b[8m <e> added to key ring.");
  page.ImportKeys();
}

TEST_F(ImportFixture, DamagedBlocksAreReportedAndSkipped) {
  auto tampered = Lines(RealKey(0, 0x300));
  // The character is changed whatever it held: an 'A' becomes 'B', anything else becomes 'A'.
  tampered[3][10] = tampered[3][10] == 'A' ? 'B' : 'A';  // inside Y
  auto noEnd = Lines(RealKey(0, 0x301));
  noEnd.pop_back();
  const auto good = Lines(RealKey(0, 0x302));
  TPubKeyRecord badDate = forge::SyntheticRecord("Feb", 0, 0x303);
  badDate.SetExpiration(2001, 2, 30);
  auto badDateLines = Lines(badDate);
  Append(editor, tampered);
  Append(editor, badDateLines);
  Append(editor, noEnd);
  Append(editor, good);  // its Begin line is taken as noEnd's End line: not found either

  // The tampered block opens a generator window and then fails its check. The bad date is reported
  // without a window. The next window is numbered 1 again because no key has been added yet, and
  // no key comes from it.
  ExpectGenerator(1, 512);
  ui.ExpectError("CRC failure for key: -00000300");
  ui.ExpectError("Key: -00000303 has invalid expiration date.");
  ExpectGenerator(1, 512);
  ui.ExpectInformation("0 keys added to key ring.");
  page.ImportKeys();
  EXPECT_EQ(page.recordCount, 0u);
}

// Text without a Begin line opens no generator window and ends with only the summary.
TEST_F(ImportFixture, NoBlockAddsNothing) {
  Append(editor, {"nothing", "to see"});
  ui.ExpectInformation("0 keys added to key ring.");
  page.ImportKeys();
}

// The second window requests a cancel after its third meter step. The summary then counts one key,
// so it uses the one-key form naming First, and the third block is never reached.
TEST_F(ImportFixture, CancelEndsTheImportWithTheSummary) {
  Append(editor, Lines(RealKey(0, 0x400, "First")));
  Append(editor, Lines(RealKey(0, 0x401, "Second")));
  Append(editor, Lines(RealKey(0, 0x402, "Third")));
  ExpectGenerator(1, 512);
  ExpectGenerator(2, 512, 3);
  ui.ExpectInformation("Key for First added to key ring.");
  page.ImportKeys();
  EXPECT_EQ(page.recordCount, 1u);
}

TEST_F(ImportFixture, FullKeyRingStopsTheImport) {
  std::vector<TPubKeyRecord> filler;
  // The 999 fillers use IDs 0 to 998, which do not collide with 0x500 to 0x502, so exactly one
  // imported key fits under the 1000 limit.
  for (std::uint32_t i = 0; i < 999; ++i) filler.push_back(forge::SyntheticRecord("F" + std::to_string(i), 0, i));
  forge::WriteKeyRingFile(ring, filler);
  OpenRing();
  Append(editor, Lines(RealKey(0, 0x500, "Last")));
  Append(editor, Lines(RealKey(0, 0x501)));
  Append(editor, Lines(RealKey(0, 0x502)));
  ExpectGenerator(1, 512);
  ui.ExpectInformation("Key for Last added to key ring.");
  ui.ExpectInformation("This key ring is full: 1000 keys maximum.");
  page.ImportKeys();

  // A second import into the full ring adds nothing and reports the limit again.
  ui.ExpectInformation("0 keys added to key ring.");
  ui.ExpectInformation("This key ring is full: 1000 keys maximum.");
  page.ImportKeys();
  EXPECT_EQ(ReadKeyRing(ring)->size(), 1000u);
}

TEST_F(ImportFixture, BadKeyIdOrCutOffBlockStopsTheImportKeepingEarlierKeys) {
  Append(editor, Lines(RealKey(0, 0x600, "Kept")));
  Append(editor, {"Begin TmrKey30 -00G00000", "Name"});
  ExpectGenerator(1, 512);
  ui.ExpectError("Key block at line 6 has an invalid key ID: \"00G00000\".");
  page.ImportKeys();
  EXPECT_EQ(page.keyRingLabel, "1 key in ring.tpk");

  editor.Clear();
  auto cut = Lines(RealKey(0, 0x601));
  cut.resize(3);  // Begin, name, first body line
  Append(editor, cut);
  ui.ExpectError("Key block for -00000601 at line 1 is cut off by the end of the text.");
  page.ImportKeys();
  EXPECT_EQ(page.recordCount, 1u);
}

// More blocks than are computed ahead, good and damaged mixed: the windows, the messages and
// the keys come in the order of the text.
TEST_F(ImportFixture, ManyBlocksKeepTheOrderOfTheText) {
  std::vector<std::string> expectedNames;
  for (std::uint32_t i = 0; i < 14; ++i) {
    auto lines = Lines(RealKey(0, 0x800 + i, "Key " + std::to_string(100 + i)));
    if (i == 3 || i == 10) {
      lines[3][10] = lines[3][10] == 'A' ? 'B' : 'A';  // inside Y
    } else if (i == 6) {
      TPubKeyRecord badDate = forge::SyntheticRecord("Feb", 0, 0x806);
      badDate.SetExpiration(2001, 2, 30);
      lines = Lines(badDate);
    } else {
      expectedNames.push_back("Key " + std::to_string(100 + i));
    }
    Append(editor, lines);
  }
  int number = 1;
  for (std::uint32_t i = 0; i < 14; ++i) {
    if (i == 6) {
      ui.ExpectError("Key: -00000806 has invalid expiration date.");
      continue;
    }
    ExpectGenerator(number, 512);
    if (i == 3 || i == 10) {
      // The last hex digit is i itself: block 10 gives "-0000080A".
      ui.ExpectError("CRC failure for key: -0000080" + std::string(1, "0123456789ABCDEF"[i]));
    } else {
      ++number;
    }
  }
  ui.ExpectInformation("11 keys added to key ring.");
  page.ImportKeys();
  const auto records = ReadKeyRing(ring);
  ASSERT_TRUE(records.ok());
  std::vector<std::string> names;
  for (const auto& record : *records) names.push_back(record.UserName());
  EXPECT_EQ(names, expectedNames);  // "key 1nn": already in name order
}

// Counts the meter steps and looks at the key ring file now and then while they run.
class RingWatcher : public app::Interaction {
 public:
  // The ring's bytes are read once at construction. While the import runs, every 97th meter step,
  // counted over all windows, compares the file with that snapshot and counts any difference as an
  // early write.
  explicit RingWatcher(std::filesystem::path ring) : m_ring(std::move(ring)), m_before(test::ReadFileBytes(m_ring)) {}
  app::Button Message(const app::MessageRequest&) override { return app::Button::Ok; }
  app::FileDialogReply ChooseFile(const app::FileDialogRequest&) override { return {}; }
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string&, const std::string&) override {
    struct Window : app::BigNumProgressWindow {
      explicit Window(RingWatcher& owner) : m_owner(owner) {}
      void SetMeter(int) override {
        if (++m_owner.steps % 97 == 0 && test::ReadFileBytes(m_owner.m_ring) != m_owner.m_before) ++m_owner.earlyWrites;
      }
      bool CancelRequested() override { return false; }
      RingWatcher& m_owner;
    };
    ++windows;
    return std::make_unique<Window>(*this);
  }
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string&) override { return nullptr; }
  std::optional<std::string> ClipboardText() override { return std::nullopt; }
  bool SetClipboardText(const std::string&) override { return false; }

  std::size_t steps = 0;
  int windows = 0;
  int earlyWrites = 0;

 private:
  std::filesystem::path m_ring;
  std::string m_before;
};

// Calls ImportKeyBlocks directly with a count starting at 0, the empty ring from SetUp, and the
// watcher in place of the scripted UI.
TEST_F(ImportFixture, TheKeyRingIsWrittenOnceAtTheEnd) {
  for (std::uint32_t i = 0; i < 12; ++i) Append(editor, Lines(RealKey(0, 0x900 + i)));
  RingWatcher watcher(ring);
  std::size_t count = 0;
  const ImportOutcome outcome = ImportKeyBlocks(editor, ring, count, watcher);
  EXPECT_EQ(outcome.added.size(), 12u);
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(watcher.windows, 12);
  EXPECT_GE(watcher.steps, 12u * 350);  // every step of every 352-bit cofactor was shown
  // No sampled step saw the file changed, which is how the test checks that the ring is only
  // written at the end.
  EXPECT_EQ(watcher.earlyWrites, 0);
  EXPECT_EQ(ReadKeyRing(ring)->size(), 12u);
}

// "Begin TmrKey30 " is 15 characters, so index 15 is the size mark. '#' is not one of the known
// marks, and the block is skipped with no window and no error.
TEST_F(ImportFixture, UnknownSizeMarkIsDroppedSilently) {
  auto lines = Lines(RealKey(0, 0x700));
  lines[0][15] = '#';
  Append(editor, lines);
  ui.ExpectInformation("0 keys added to key ring.");
  page.ImportKeys();
}

}  // namespace
}  // namespace tamrel::keys
