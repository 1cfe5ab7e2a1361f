// SPDX-License-Identifier: GPL-3.0-or-later
// Text file line reading: the line end of each file, 0x1A, the length and byte limits, pieces,
// pipes and read failures.
#include "app/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "support/TextFileCases.h"

namespace tamrel::app {
namespace {

using Lines = std::vector<std::string>;

// Which step failed; Unspecified when none did.
MessageId FileFailure(const Status& status) { return status ? MessageId::Unspecified : status.error().id; }

// Hands out `data` from its start in pieces of `pieceSize` bytes, each time it is opened; fails
// with EIO once `failAt` bytes are out.
TextFile::SourceOpener PieceSource(std::string data, std::size_t pieceSize, std::size_t failAt = std::string::npos) {
  // The bytes live in one shared string so every source the opener makes reads the same data; each
  // call to the opener builds a new source whose offset starts at 0, so a reopened source replays
  // the data from its start.
  auto shared = std::make_shared<const std::string>(std::move(data));
  return [shared, pieceSize, failAt]() -> TextFile::ByteSource {
    return [shared, pieceSize, failAt,
            offset = std::size_t{0}](std::span<char> into) mutable -> std::optional<std::size_t> {
      // Once offset reaches failAt, the read fails with errno set to EIO; with failAt at npos this
      // cannot happen, and with failAt 0 the very first read fails.
      if (offset >= failAt) {
        errno = EIO;
        return std::nullopt;
      }
      // Each read gives the smallest of the piece size, the room offered by the caller and the
      // bytes left, so it returns 0 once the data is used up.
      std::size_t count = std::min({pieceSize, into.size(), shared->size() - offset});
      // Cuts the last piece short so every byte before failAt is delivered first; for example
      // failAt 5 with pieces of 2 gives reads of 2, 2 and 1 bytes, then the failure.
      if (failAt != std::string::npos) count = std::min(count, failAt - offset);
      std::copy_n(shared->data() + offset, count, into.data());
      offset += count;
      return count;
    };
  };
}

// Stops at the first false from ReadLine, whether the text ended or a read failed; callers tell
// these apart with ReadStatus. One string is reused for every call and copied into the vector.
Lines ReadAll(TextFile& file, std::size_t limit = TextFile::kNoLimit) {
  Lines lines;
  std::string line;
  while (file.ReadLine(line, limit)) lines.push_back(line);
  return lines;
}

// Expects no read failure, so a case only has to state its lines.
Lines ReadAllInPieces(const std::string& data, std::size_t pieceSize, std::size_t limit = TextFile::kNoLimit) {
  TextFile file(PieceSource(data, pieceSize));
  Lines lines = ReadAll(file, limit);
  EXPECT_TRUE(file.ReadStatus().ok());
  return lines;
}

struct LineCase {
  const char* name;
  std::string data;
  std::size_t limit;
  Lines expected;
};

// Stands for no limit on the characters kept from a line.
const std::size_t kNone = TextFile::kNoLimit;

TEST(TextFile, LineEndsEndOfTextAndLimitWhateverThePieceSize) {
  using namespace std::string_literals;
  const LineCase cases[] = {
      {"CR LF ends lines", "a\r\nb\r\n", kNone, {"a", "b"}},
      {"last line without end", "a\r\nb", kNone, {"a", "b"}},
      {"lone CR ends a line", "a\rb", kNone, {"a", "b"}},
      {"lone LF in a file with a CR is a character", "a\nb\n\r", kNone, {"a\nb\n"}},
      {"a file without CR ends lines at LF", "a\nb\n", kNone, {"a", "b"}},
      {"LF lines: empty lines kept", "\n\nx\n\n", kNone, {"", "", "x", ""}},
      {"LF lines: last line without end", "a\nb", kNone, {"a", "b"}},
      {"LF lines: limit", "abcdef\ngh\n", 3, {"abc", "gh"}},
      {"LF lines: 0x1A ends the text",
       "ab\nc\x1A"
       "d\ne",
       kNone,
       {"ab", "c"}},
      {"a CR after 0x1A is no text", "a\nb\n\x1A\r", kNone, {"a", "b"}},
      {"LF after a CR LF is a character", "a\r\n\nb", kNone, {"a", "\nb"}},
      {"LF before CR is a character", "a\n\rb", kNone, {"a\n", "b"}},
      {"CR CR LF gives an empty line", "a\r\r\nb", kNone, {"a", "", "b"}},
      {"empty lines kept", "\r\n\r\nx\r\n\r\n", kNone, {"", "", "x", ""}},
      {"empty file has no line", "", kNone, {}},
      {"0x1A ends the text mid-line",
       "ab\x1A"
       "cd\r\nef",
       kNone,
       {"ab"}},
      {"0x1A at a line start adds no line",
       "ab\r\n\x1A"
       "cd",
       kNone,
       {"ab"}},
      {"0x1A after CR before LF", "ab\r\x1A\n", kNone, {"ab"}},
      {"0x1A alone", "\x1A", kNone, {}},
      {"NUL and high bytes are characters", "a\0b\xff\r\n"s, kNone, {"a\0b\xff"s}},
      {"limit keeps the first characters", "abcdef\r\ngh\r\n", 3, {"abc", "gh"}},
      {"limit exactly the line length", "abc\r\nde", 3, {"abc", "de"}},
      {"limit skips to the lone CR", "abcdef\rgh", 2, {"ab", "gh"}},
      {"limit counts LF as a character", "a\nbc\nd\r\n", 3, {"a\nb"}},
      {"0x1A in the skipped rest ends the text",
       "abcdef\x1A"
       "gh\r\nij",
       2,
       {"ab"}},
      {"limit zero keeps empty lines", "abc\r\nd", 0, {"", ""}},
  };
  for (const LineCase& c : cases) {
    // Pieces of 1, 2 and 3 bytes split CR LF pairs, 0x1A and limits across reads; 8192 lets a read
    // fill as much of the offered room as the data allows.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{8192}}) {
      EXPECT_EQ(ReadAllInPieces(c.data, pieceSize, c.limit), c.expected) << c.name << ", pieces of " << pieceSize;
    }
  }
}

TEST(TextFile, LongLineWithLimitIsCutAndTheNextLineFollowsAcrossBuffers) {
  // Longer than several buffers, so the skipped rest spans refills.
  std::string data(3 * TextFile::kBufferSize + 17, 'x');
  // 'A' and 'B' mark the first and the last characters a limit of 255 keeps.
  data[0] = 'A';
  data[254] = 'B';
  data += "\r\nnext\r\n";
  // With a limit of 255 the line keeps bytes 0 to 254, which are A, 253 x and B, and the other 3 *
  // kBufferSize + 17 - 255 bytes are skipped over several refills before "next".
  EXPECT_EQ(ReadAllInPieces(data, TextFile::kBufferSize, 255), (Lines{"A" + std::string(253, 'x') + "B", "next"}));
  // Without a limit the whole long line comes back, which is the data without its last 8 bytes
  // "\r\nnext\r\n".
  EXPECT_EQ(ReadAllInPieces(data, 1000), (Lines{data.substr(0, data.size() - 8), "next"}));
}

TEST(TextFile, ReadFailureEndsReadingAndIsReported) {
  // Fails in the middle of the second line, and once exactly at a line end.
  for (const std::size_t failAt : {std::size_t{5}, std::size_t{3}, std::size_t{0}}) {
    // In pieces of 2 bytes, failAt 5 stops inside "cdef", failAt 3 stops after "ab\r" before its
    // LF, and failAt 0 fails the first read.
    TextFile file(PieceSource("ab\r\ncdef\r\n", 2, failAt));
    // Classic is expected even when failAt is 0 and the source gives no byte.
    EXPECT_EQ(file.Ends(), LineEnds::Classic);
    const Lines lines = ReadAll(file);
    EXPECT_EQ(FileFailure(file.ReadStatus()), MessageId::TextFileReadFailed) << failAt;
    EXPECT_EQ(file.ReadStatus().error().message, std::strerror(EIO));
    EXPECT_LE(lines.size(), 1u);  // a line cut by the failure is never delivered
    std::string line;
    // After a failure ReadLine keeps returning false.
    EXPECT_FALSE(file.ReadLine(line));
  }
}

class TextFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and the process id make the directory unique to this test and process;
    // remove_all first clears anything left from an earlier run.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            (std::string("tamrel_textfile_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = m_dir / name;
    // Binary mode writes the bytes with no newline translation; the temporary stream is closed at
    // the end of the statement, before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path m_dir;
};

TEST_F(TextFileOnDisk, ReadsAFileLargerThanTheBufferLineByLine) {
  std::string data;
  Lines expected;
  for (int i = 0; i < 3000; ++i) {
    expected.push_back("line " + std::to_string(i) + std::string(i % 7, '-'));
    // Every third line ends with a lone CR and the others with CR LF, so both classic ends fall
    // across buffer edges.
    data += expected.back() + (i % 3 == 0 ? "\r" : "\r\n");
  }
  TextFile file;
  ASSERT_TRUE(file.Open(Write("big.txt", data)).ok());
  EXPECT_EQ(ReadAll(file), expected);
  EXPECT_TRUE(file.ReadStatus().ok());
}

TEST_F(TextFileOnDisk, ALineFeedFileEndsItsLinesAtLineFeedsAndOneCrAnywhereMakesItClassic) {
  // Longer than several buffers, so the whole file decides, not the first piece.
  std::string data;
  // 3000 lines of 11 bytes give 33000 bytes, all ended by LF.
  for (int i = 0; i < 3000; ++i) data += "0123456789\n";
  TextFile file;
  ASSERT_TRUE(file.Open(Write("lf.sig", data)).ok());
  EXPECT_EQ(file.Ends(), LineEnds::LineFeed);
  EXPECT_EQ(ReadAll(file, 255), Lines(3000, "0123456789"));

  // One CR at the very end makes the whole file Classic, so every LF is a character and the first
  // 255 bytes form the only line.
  ASSERT_TRUE(file.Open(Write("late-cr.sig", data + "\r")).ok());
  EXPECT_EQ(ReadAll(file, 255), (Lines{data.substr(0, 255)}));
  EXPECT_EQ(file.Ends(), LineEnds::Classic);
}

TEST_F(TextFileOnDisk, APipeIsReadWithTheLineEndOfItsWholeText) {
  const std::filesystem::path fifo = m_dir / "pipe";
  // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
  // thread.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string data;
  for (int i = 0; i < 5000; ++i) data += "line " + std::to_string(i) + "\n";
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << data; });
  TextFile file;
  const Status opened = file.Open(fifo);
  Lines lines = ReadAll(file);
  // The join comes after reading, because the writer blocks once the pipe is full until the reader
  // drains it.
  writer.join();
  // The checks run only after the join, so a failing ASSERT cannot return while the thread is
  // still joinable.
  ASSERT_TRUE(opened.ok());
  EXPECT_TRUE(file.ReadStatus().ok());
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 4999");
}

TEST_F(TextFileOnDisk, EveryFormReadsTheSameLinesUnderEveryName) {
  const Lines& written = test::SampleTextLines();
  // Every byte form of the sample lines, under every file name, must read back as that form's
  // lines.
  for (const test::TextFileCase& c : test::TextFileCases(written)) {
    for (const std::string& name : test::TextFileNames()) {
      TextFile file;
      ASSERT_TRUE(file.Open(Write(name, c.bytes)).ok()) << c.name << ", " << name;
      EXPECT_EQ(ReadAll(file), c.lines) << c.name << ", " << name;
      EXPECT_TRUE(file.ReadStatus().ok());
    }
  }
}

TEST_F(TextFileOnDisk, OpenFailuresCarryTheSystemText) {
  TextFile file;
  const Status missing = file.Open(m_dir / "missing.txt");
  EXPECT_EQ(FileFailure(missing), MessageId::TextFileOpenFailed);
  // The message is the strerror text: ENOENT for a missing file and EISDIR for a directory.
  EXPECT_EQ(missing.error().message, std::strerror(ENOENT));
  const Status directory = file.Open(m_dir);
  EXPECT_EQ(FileFailure(directory), MessageId::TextFileOpenFailed);
  EXPECT_EQ(directory.error().message, std::strerror(EISDIR));
  std::string line;
  // After the failed opens, ReadLine gives no line.
  EXPECT_FALSE(file.ReadLine(line));
}

// The byte limit holds in both passes and for any source: a text of exactly the limit is read
// whole, one byte more ends the reading, and an endless device ends at the limit instead of
// filling the temporary file that keeps it.
TEST_F(TextFileOnDisk, TheByteLimitEndsTheReadingAsTheBytesArrive) {
  // The text has no CR, so it is LF-ended; it is 27 + 20000 + 1 = 20028 bytes long.
  const std::string text = "no carriage return in here\n" + std::string(20000, 'x') + "\n";
  // A limit of exactly 20028 reads both lines, and 20027 ends with TextFileTooLarge.
  for (const std::size_t limit : {text.size(), text.size() - 1}) {
    SCOPED_TRACE(limit);
    TextFile file;
    ASSERT_TRUE(file.Open(Write("t.txt", text)).ok());
    file.SetByteLimit(limit);
    const Lines lines = ReadAll(file);
    if (limit == text.size()) {
      EXPECT_TRUE(file.ReadStatus().ok());
      EXPECT_EQ(lines.size(), 2u);
    } else {
      EXPECT_EQ(FileFailure(file.ReadStatus()), MessageId::TextFileTooLarge);
    }
  }
  // /dev/zero gives endless NUL bytes with no CR or LF, so only the 1 << 20 = 1048576 byte limit
  // can end the reading.
  const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  TextFile endless;
  ASSERT_TRUE(endless.Attach(zero).ok());
  endless.SetByteLimit(1u << 20);
  // No line is delivered before the limit ends the reading.
  EXPECT_EQ(ReadAll(endless), Lines{});
  EXPECT_EQ(FileFailure(endless.ReadStatus()), MessageId::TextFileTooLarge);
  endless.Close();
  ::close(zero);
}

TEST_F(TextFileOnDisk, ReopeningStartsAfreshAfterAnEndOfText) {
  TextFile file;
  ASSERT_TRUE(file.Open(Write("a.txt",
                              "one\x1A"
                              "hidden"))
                  .ok());
  EXPECT_EQ(ReadAll(file), (Lines{"one"}));
  // The 0x1A that ended the first file must not carry over: the new file reads both lines, split
  // at its lone CR.
  ASSERT_TRUE(file.Open(Write("b.txt", "two\rthree")).ok());
  EXPECT_EQ(ReadAll(file), (Lines{"two", "three"}));
}

}  // namespace
}  // namespace tamrel::app
