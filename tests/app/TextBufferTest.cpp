// SPDX-License-Identifier: GPL-3.0-or-later
// The text buffer: the word wrap rule (against a naive reading of the rule), trimming, the
// wrapped line index, whole-text access, and loading and saving files.
#include "app/TextBuffer.h"

#include "support/TextFileCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrel::app {
namespace {

using Lines = std::vector<std::string>;

// Which step failed; Unspecified when none did.
MessageId BufferFailure(const Status& status) { return status ? MessageId::Unspecified : status.error().id; }

// ---- A deliberately naive wrap, read straight off the rule, sharing no code with the real one.

std::size_t NaiveLimit(const std::string& paragraph, const std::string& rest) {
  // With no tab anywhere in the paragraph, the limit is 80 characters. Otherwise columns are
  // counted from the start of rest, each tab moving to the next multiple of 8. The limit is the
  // number of characters up to the one that reaches column 80; since 80 is a multiple of 8, no tab
  // jumps past it. If nothing reaches 80, the limit exceeds rest and no break is made. Example: a
  // tab then 74 letters reaches 80 at the 72nd letter, a limit of 73.
  if (paragraph.find('\t') == std::string::npos) return 80;
  int column = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    column += rest[i] == '\t' ? 8 - column % 8 : 1;
    if (column == 80) return i + 1;
  }
  return rest.size() + 1;
}

bool NaiveIsWhite(char c) { return c == ' ' || c == '\t'; }

// The wrapped lines of one paragraph, tabs not expanded.
Lines NaiveWrap(const std::string& paragraph) {
  Lines lines;
  std::string rest = paragraph;
  std::size_t limit = NaiveLimit(paragraph, rest);
  // rest[limit] is the first character that does not fit. The search back starts there, so a blank
  // or hyphen right at the limit can still end the line.
  while (rest.size() > limit) {
    int k = static_cast<int>(limit);
    while (k >= 0 && !NaiveIsWhite(rest[k]) && rest[k] != '-') --k;
    // With no blank or hyphen, the line is cut hard at the limit, so 90 letters give 80 and 10. A
    // blank found at k ends the line before it and a hyphen after it; either way, the blanks and
    // tabs that follow stay on the line. Every branch cuts at least one character, since the limit
    // is at least 1, so the loop ends.
    std::size_t cut = limit;
    if (k >= 0) {
      cut = rest[k] == '-' ? k + 1 : k;
      while (cut < rest.size() && NaiveIsWhite(rest[cut])) ++cut;
    }
    lines.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
    limit = NaiveLimit(paragraph, rest);
  }
  // An empty paragraph is one empty line; a break that used up the paragraph leaves none.
  if (!rest.empty() || lines.empty()) lines.push_back(rest);
  return lines;
}

// Each tab becomes blanks up to the next multiple of 8 counted from the line start, and always at
// least one blank.
std::string NaiveExpand(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c != '\t') {
      out += c;
      continue;
    }
    do out += ' ';
    while (out.size() % 8 != 0);
  }
  return out;
}

// Gives the text of each piece from WrapParagraph, taken as start and length within the paragraph.
Lines PiecesAsText(const std::string& paragraph) {
  Lines lines;
  for (const WrapPiece& piece : WrapParagraph(paragraph)) {
    lines.push_back(paragraph.substr(piece.start, piece.length));
  }
  return lines;
}

Lines AllWrappedLines(const TextBuffer& buffer) {
  Lines lines;
  for (std::size_t n = 1; n <= buffer.WrappedLineCount(); ++n) lines.push_back(buffer.WrappedLine(n));
  return lines;
}

// Words, blank runs, tab runs and hyphens in proportions that change from paragraph to
// paragraph, so some paragraphs are all long words, some all white space, some tab-free.
std::string RandomParagraph(std::mt19937& random) {
  // words is at least 1, so total is at least 1 and the pick range below is never empty.
  std::uniform_int_distribution<int> weight(0, 10);
  const int words = weight(random) + 1, blanks = weight(random), tabs = weight(random) / 3,
            hyphens = weight(random) / 2;
  const int total = words + blanks + tabs + hyphens;
  // A length of 0 gives an empty paragraph; the last run may carry it past length.
  const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 400)(random);
  // One paragraph in four has runs up to 120 long, so words longer than a line occur.
  const bool longRuns = random() % 4 == 0;
  std::string paragraph;
  while (paragraph.size() < length) {
    const int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
    const std::size_t run = std::uniform_int_distribution<std::size_t>(1, longRuns ? 120 : 12)(random);
    if (pick < words) {
      for (std::size_t i = 0; i < run; ++i) paragraph += static_cast<char>('a' + random() % 26);
    } else if (pick < words + blanks) {
      paragraph.append(run, ' ');
    } else if (pick < words + blanks + tabs) {
      paragraph.append(run % 5 + 1, '\t');
    } else {
      paragraph.append(run % 3 + 1, '-');
    }
  }
  return paragraph;
}

TEST(WordWrap, MatchesTheNaiveRuleOnRandomParagraphs) {
  // A fixed seed makes every failing paragraph repeat from run to run.
  std::mt19937 random(20240611);
  for (int i = 0; i < 4000; ++i) {
    const std::string paragraph = RandomParagraph(random);
    const Lines expected = NaiveWrap(paragraph);
    ASSERT_EQ(PiecesAsText(paragraph), expected) << "paragraph " << i << ": [" << paragraph << "]";
    ASSERT_EQ(CountWrappedLines(paragraph), expected.size());
  }
}

TEST(WordWrap, BufferLinesMatchTheNaiveRuleWithTabsExpanded) {
  std::mt19937 random(7);
  TextBuffer buffer;
  Lines expected;
  for (int i = 0; i < 1500; ++i) {
    const std::string paragraph = RandomParagraph(random);
    buffer.AppendParagraph(paragraph);
    // The buffer keeps paragraphs as NormalizeParagraph leaves them and returns lines with tabs
    // expanded, so the expected lines go through the same two steps.
    for (const std::string& line : NaiveWrap(NormalizeParagraph(paragraph))) {
      expected.push_back(NaiveExpand(line));
    }
  }
  EXPECT_EQ(AllWrappedLines(buffer), expected);
  // Random access, far from the line read before, gives the same lines.
  for (int i = 0; i < 500; ++i) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(1, expected.size())(random);
    ASSERT_EQ(buffer.WrappedLine(n), expected[n - 1]) << n;
  }
}

struct WrapCase {
  const char* name;
  std::string paragraph;
  Lines expected;  // as WrappedLine returns them
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(WordWrap, EdgeCases) {
  std::string nineLetterWords;
  // Ten 9-letter words joined by single blanks make 99 characters. Each word with its blank is 10
  // long, so the eighth word's blank is the 80th character. rest[80] is the ninth word's first
  // letter, the search back finds the blank at 79, and the line takes it.
  for (char c = 'a'; c < 'a' + 10; ++c) nineLetterWords += Repeat(c, 9) + (c < 'j' ? " " : "");
  const WrapCase cases[] = {
      {"ten 9-letter words break after the eighth word and its blank",
       nineLetterWords,
       {nineLetterWords.substr(0, 80), nineLetterWords.substr(80)}},
      {"90 letters break after exactly 80", Repeat('x', 90), {Repeat('x', 80), Repeat('x', 10)}},
      {"80 letters need no break", Repeat('x', 80), {Repeat('x', 80)}},
      {"empty paragraph is one empty line", "", {""}},
      {"leading blanks are kept", "  abc", {"  abc"}},
      // The blank at character 76 lies beyond the tab's limit of 73 characters, so the
      // search finds only the tab; with a limit of 80 the line would run to column 83.
      {"a tab lowers the limit to the character that reaches column 80",
       "\t" + Repeat('x', 74) + " " + Repeat('y', 20),
       {Repeat(' ', 8), Repeat('x', 74) + " ", Repeat('y', 20)}},
      {"tabs expand from the start of the wrapped line",
       Repeat('x', 76) + " " + Repeat('y', 10) + "\tz",
       {Repeat('x', 76) + " ", Repeat('y', 10) + Repeat(' ', 6) + "z"}},
      {"a run of tabs at the break stays on the line", Repeat('\t', 12) + "x", {Repeat(' ', 96), "x"}},
      {"break after a hyphen", Repeat('x', 75) + "-" + Repeat('y', 10), {Repeat('x', 75) + "-", Repeat('y', 10)}},
      {"a hyphen beyond the limit takes the blanks after it along",
       Repeat('x', 80) + "-   yy",
       {Repeat('x', 80) + "-   ", "yy"}},
      {"a blank nearer the limit wins over an earlier hyphen",
       Repeat('x', 70) + "-" + Repeat('x', 5) + " " + Repeat('y', 10),
       {Repeat('x', 70) + "-" + Repeat('x', 5) + " ", Repeat('y', 10)}},
      {"a blank run spanning the limit stays whole on the line",
       Repeat('x', 78) + Repeat(' ', 6) + "yyyyy",
       {Repeat('x', 78) + Repeat(' ', 6), "yyyyy"}},
      {"a long word is cut, the blanks after it end the next line",
       Repeat('x', 85) + "  " + Repeat('y', 100),
       {Repeat('x', 80), "xxxxx  ", Repeat('y', 80), Repeat('y', 20)}},
      {"a blank at the line start is a break of its own",
       " " + Repeat('x', 90),
       {" ", Repeat('x', 80), Repeat('x', 10)}},
      {"a break that ends the paragraph adds no empty line", Repeat('x', 80) + "-", {Repeat('x', 80) + "-"}},
  };
  for (const WrapCase& c : cases) {
    TextBuffer buffer;
    buffer.AppendParagraph(c.paragraph);
    EXPECT_EQ(AllWrappedLines(buffer), c.expected) << c.name;
  }
}

// A tab after 7 characters adds one blank and after 8 a full 8. A second tab right after the first
// goes on from where the first ended.
TEST(WordWrap, ExpandTabsCountsFromTheLineStart) {
  EXPECT_EQ(ExpandTabs("\t"), Repeat(' ', 8));
  EXPECT_EQ(ExpandTabs("1234567\tx"), "1234567 x");
  EXPECT_EQ(ExpandTabs("12345678\tx"), "12345678" + Repeat(' ', 8) + "x");
  EXPECT_EQ(ExpandTabs("a\t\tb"), "a" + Repeat(' ', 15) + "b");
  EXPECT_EQ(ExpandTabs("no tabs"), "no tabs");
}

// Trailing blanks and tabs go, leading ones stay, and an all-white paragraph becomes empty. The
// long paragraph is 32774 characters; the cut at 32767 leaves 7 blanks at its end, which trimming
// removes.
TEST(TextBuffer, AppendTrimsTrailingBlanksAndTabsAndCutsLongParagraphsFirst) {
  TextBuffer buffer;
  buffer.AppendParagraph("abc   ");
  buffer.AppendParagraph("  abc");
  buffer.AppendParagraph("abc \t \t");
  buffer.AppendParagraph(" \t ");
  // Cut to 32767 first, then trimmed: the blanks at the cut go too.
  buffer.AppendParagraph(Repeat('a', 32760) + Repeat(' ', 10) + "tail");
  ASSERT_EQ(buffer.ParagraphCount(), 5u);
  EXPECT_EQ(buffer.Paragraph(1), "abc");
  EXPECT_EQ(buffer.Paragraph(2), "  abc");
  EXPECT_EQ(buffer.Paragraph(3), "abc");
  EXPECT_EQ(buffer.Paragraph(4), "");
  EXPECT_EQ(buffer.Paragraph(5), Repeat('a', 32760));
  EXPECT_EQ(buffer.WrappedLine(1), "abc");
}

// Neither AppendParagraph nor SetText sets the flag. Clear resets it and leaves no paragraphs and
// no wrapped lines.
TEST(TextBuffer, ModifiedFlagIsSetOnlyByTheCallerAndClearedByClear) {
  TextBuffer buffer;
  EXPECT_FALSE(buffer.Modified());
  buffer.AppendParagraph("x");
  buffer.SetText("y");
  EXPECT_FALSE(buffer.Modified());
  buffer.SetModified(true);
  EXPECT_TRUE(buffer.Modified());
  buffer.Clear();
  EXPECT_FALSE(buffer.Modified());
  EXPECT_EQ(buffer.ParagraphCount(), 0u);
  EXPECT_EQ(buffer.WrappedLineCount(), 0u);
}

// CR LF is one break, and a lone CR or LF is one each. So LF then CR is two breaks with an empty
// paragraph between, as is CR then CR LF. A break at the end adds a final empty paragraph, and
// empty text gives none. Each paragraph is trimmed on the right as AppendParagraph does.
TEST(TextBuffer, SetTextSplitsAtEveryKindOfLineBreak) {
  struct Case {
    std::string text;
    Lines paragraphs;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n", {"", ""}},
      {"x  \r\n\ty\t", {"x", "\ty"}},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    buffer.SetText(c.text);
    Lines paragraphs;
    for (std::size_t n = 1; n <= buffer.ParagraphCount(); ++n) paragraphs.push_back(buffer.Paragraph(n));
    EXPECT_EQ(paragraphs, c.paragraphs) << c.text;
  }
}

// With no argument, paragraphs are joined by CR LF with nothing after the last one; splitting that
// text again gives the same paragraphs.
TEST(TextBuffer, TextJoinsParagraphsWithTheGivenLineBreak) {
  TextBuffer buffer;
  buffer.ReplaceParagraphs({"a", "", "b\tc"});
  EXPECT_EQ(buffer.Text(), "a\r\n\r\nb\tc");
  EXPECT_EQ(buffer.Text("\n"), "a\n\nb\tc");
  TextBuffer copy;
  copy.SetText(buffer.Text());
  EXPECT_EQ(copy.Text(), buffer.Text());
}

// The blanks are trimmed away, so one blank paragraph still counts as blank; a second paragraph,
// even an empty one, does not.
TEST(TextBuffer, IsBlankOnlyForNoTextOrOneEmptyParagraph) {
  TextBuffer buffer;
  EXPECT_TRUE(buffer.IsBlank());
  buffer.AppendParagraph("   ");
  EXPECT_TRUE(buffer.IsBlank());
  buffer.AppendParagraph("");
  EXPECT_FALSE(buffer.IsBlank());
  buffer.SetText("x");
  EXPECT_FALSE(buffer.IsBlank());
}

TEST(TextBuffer, WrappedLinesStayRightThroughAppendsAndSplices) {
  // Compares with a buffer built afresh after every change, which has no index to go stale.
  std::mt19937 random(99);
  TextBuffer buffer;
  std::vector<std::string> model;
  for (int step = 0; step < 300; ++step) {
    const int action = static_cast<int>(random() % 4);
    std::vector<std::string> fresh;
    for (std::size_t k = random() % 4; k > 0; --k) fresh.push_back(RandomParagraph(random));
    if (action == 0 || model.empty()) {
      for (const std::string& p : fresh) buffer.AppendParagraph(p);
      // The model holds normalized paragraphs, since those are what the buffer keeps.
      for (const std::string& p : fresh) model.push_back(NormalizeParagraph(p));
    } else {
      // first runs from 1 to size+1, where size+1 inserts at the end. count runs from 0 to the
      // number of paragraphs from first on: with 3 paragraphs and first 4, the count is 0.
      const std::size_t first = random() % (model.size() + 1) + 1;
      const std::size_t count = random() % (model.size() - first + 2);
      buffer.ReplaceParagraphs(first, count, fresh);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(first - 1),
                  model.begin() + static_cast<std::ptrdiff_t>(first - 1 + count));
      std::vector<std::string> normalized;
      for (const std::string& p : fresh) normalized.push_back(NormalizeParagraph(p));
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(first - 1), normalized.begin(), normalized.end());
    }
    TextBuffer rebuilt;
    rebuilt.ReplaceParagraphs(model);
    // These steps skip the comparison, so the comparison after the next change runs against a
    // buffer whose cache was filled before that change.
    if (step % 3 == 0) {
      // Touch a line so the cached pieces and index are in use when the next change comes.
      if (buffer.WrappedLineCount() > 0) (void)buffer.WrappedLine(buffer.WrappedLineCount());
      continue;
    }
    ASSERT_EQ(buffer.ParagraphCount(), model.size()) << step;
    ASSERT_EQ(AllWrappedLines(buffer), AllWrappedLines(rebuilt)) << step;
  }
}

TEST(TextBuffer, LocateCaretGivesWrappedLineAndDisplayColumn) {
  std::string words;
  for (char c = 'a'; c < 'a' + 10; ++c) words += Repeat(c, 9) + (c < 'j' ? " " : "");
  TextBuffer buffer;
  buffer.ReplaceParagraphs({"first", words, "\tx", ""});
  struct Case {
    std::size_t paragraph, offset;
    CaretPosition expected;
  };
  const Case cases[] = {
      {1, 0, {1, 1}},   {1, 5, {1, 6}}, {2, 0, {2, 1}},  {2, 79, {2, 80}}, {2, 80, {3, 1}},
      {2, 99, {3, 20}}, {3, 1, {4, 9}}, {3, 2, {4, 10}}, {4, 0, {5, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buffer.LocateCaret(c.paragraph, c.offset), c.expected) << c.paragraph << ":" << c.offset;
  }
}

// ---- Files

class TextBufferFiles : public ::testing::Test {
 protected:
  // The directory is named after the test and the process, so parallel runs do not share one;
  // anything an earlier run left there is removed first.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            (std::string("tamrel_textbuffer_") + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    // Owner permissions are added back first, because one test makes the directory read-only and
    // removal would otherwise fail.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(m_dir);
  }

  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = m_dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns the sorted names of what is in the directory, used to show that a save left no
  // temporary file.
  std::vector<std::string> DirectoryNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path m_dir;
};

Lines ParagraphsOf(const TextBuffer& buffer) {
  Lines paragraphs;
  for (std::size_t n = 1; n <= buffer.ParagraphCount(); ++n) paragraphs.push_back(buffer.Paragraph(n));
  return paragraphs;
}

TEST_F(TextBufferFiles, LoadMakesOneTrimmedParagraphPerLineAndClearsModified) {
  TextBuffer buffer;
  buffer.SetText("old");
  buffer.SetModified(true);
  // The 0x1A byte ends the text, so after is never read. The CR LF before it adds no empty
  // paragraph, unlike SetText, while CR CR gives the empty paragraph between b and c.
  ASSERT_TRUE(buffer
                  .LoadFromFile(Write("t.txt",
                                      "a  \r\n  b\r\rc\t\r\n\x1A"
                                      "after"))
                  .ok());
  EXPECT_EQ(ParagraphsOf(buffer), (Lines{"a", "  b", "", "c"}));
  EXPECT_FALSE(buffer.Modified());
}

TEST_F(TextBufferFiles, EveryLineEndFormLoadsItsLinesAndSavesBackAsItWasRead) {
  const Lines& written = test::SampleTextLines();
  for (const test::TextFileCase& c : test::TextFileCases(written)) {
    for (const std::string& name : test::TextFileNames()) {
      TextBuffer buffer;
      LineEnds ends = LineEnds::Classic;
      const std::filesystem::path path = Write(name, c.bytes);
      ASSERT_TRUE(buffer.LoadFromFile(path, &ends).ok()) << c.name << ", " << name;
      EXPECT_EQ(ParagraphsOf(buffer), c.lines) << c.name << ", " << name;
      // LineFeed is expected when the file has no CR before its end of text, meaning none at all
      // or the first one after the 0x1A byte. With no 0x1A, find gives npos and any CR means
      // Classic.
      EXPECT_EQ(ends, c.bytes.find('\r') == std::string::npos || c.bytes.find('\r') > c.bytes.find('\x1A')
                          ? LineEnds::LineFeed
                          : LineEnds::Classic)
          << c.name;
      ASSERT_TRUE(buffer.SaveToFile(path, ends).ok());
      // A file with a line end after every line and nothing after its text comes back whole.
      if (c.name == "CR LF" || c.name == "LF") {
        EXPECT_EQ(Read(path), c.bytes) << c.name << ", " << name;
      }
    }
  }
}

TEST_F(TextBufferFiles, LongLineIsCutTo32767Characters) {
  TextBuffer buffer;
  // The 40000-character line is cut to 32767, and the rest of it does not become a paragraph; the
  // next line is still read.
  ASSERT_TRUE(buffer.LoadFromFile(Write("long.txt", Repeat('q', 40000) + "\r\nnext")).ok());
  EXPECT_EQ(ParagraphsOf(buffer), (Lines{Repeat('q', 32767), "next"}));
}

TEST_F(TextBufferFiles, FailingOpenLeavesTextAndModifiedFlag) {
  TextBuffer buffer;
  buffer.SetText("keep\r\nme");
  buffer.SetModified(true);
  // The error message is the system's text for the error number, and a directory fails at the same
  // step.
  const Status missing = buffer.LoadFromFile(m_dir / "missing.txt");
  EXPECT_EQ(BufferFailure(missing), MessageId::TextFileOpenFailed);
  EXPECT_EQ(missing.error().message, std::strerror(ENOENT));
  const Status directory = buffer.LoadFromFile(m_dir);
  EXPECT_EQ(BufferFailure(directory), MessageId::TextFileOpenFailed);
  EXPECT_EQ(ParagraphsOf(buffer), (Lines{"keep", "me"}));
  EXPECT_TRUE(buffer.Modified());
}

// Within limits a text one line or one byte longer than allowed is refused as it is read, and
// the buffer keeps what it held; one at the limits is loaded.
TEST_F(TextBufferFiles, LoadWithinLimitsRefusesOneLineOrByteMore) {
  const std::string text = "one\r\ntwo\r\nthree\r\n";
  struct Case {
    TextLimits limits;
    MessageId failure;
  };
  // The text has 3 lines and 17 bytes; the first limit counts lines, the second bytes. Lowering
  // either by one fails with its own message and leaves old in the buffer.
  const Case cases[] = {
      {{3, text.size()}, MessageId::Unspecified},
      {{2, text.size()}, MessageId::TextFileTooLong},
      {{3, text.size() - 1}, MessageId::TextFileTooLarge},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    buffer.SetText("old");
    TextFile file;
    ASSERT_TRUE(file.Open(Write("t.txt", text)).ok());
    EXPECT_EQ(BufferFailure(buffer.Load(file, c.limits)), c.failure);
    EXPECT_EQ(ParagraphsOf(buffer),
              c.failure == MessageId::Unspecified ? (Lines{"one", "two", "three"}) : (Lines{"old"}));
  }
}

TEST_F(TextBufferFiles, SaveWritesCrLfAfterEveryParagraphButALastEmptyOne) {
  struct Case {
    Lines paragraphs;
    std::string bytes;
  };
  // Saving is the reverse of loading, where a final line end adds no paragraph. A last empty
  // paragraph writes no CR LF of its own, one empty paragraph writes an empty file, and bytes are
  // written as stored.
  const Case cases[] = {
      {{"a", "b"}, "a\r\nb\r\n"},
      {{"a", ""}, "a\r\n"},
      {{"a", "", ""}, "a\r\n\r\n"},
      {{"", "a"}, "\r\na\r\n"},
      {{""}, ""},
      {{}, ""},
      {{"x\ty", "\xff\x01"}, "x\ty\r\n\xff\x01\r\n"},
  };
  for (const Case& c : cases) {
    TextBuffer buffer;
    buffer.ReplaceParagraphs(c.paragraphs);
    buffer.SetModified(true);
    ASSERT_TRUE(buffer.SaveToFile(m_dir / "out.txt").ok());
    EXPECT_EQ(Read(m_dir / "out.txt"), c.bytes);
    EXPECT_FALSE(buffer.Modified());
  }
}

TEST_F(TextBufferFiles, SaveReplacesTheOldFileKeepsItsPermissionsAndLeavesNoTemporary) {
  const std::filesystem::path path = Write("doc.txt", std::string(50000, 'o'));
  ::chmod(path.c_str(), 0640);
  TextBuffer buffer;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {  // several write buffers' worth
    buffer.AppendParagraph("line " + std::to_string(i));
    expected += "line " + std::to_string(i) + "\r\n";
  }
  // The new text replaces the old, mode 0640 stays, and doc.txt remains the only entry.
  ASSERT_TRUE(buffer.SaveToFile(path).ok());
  EXPECT_EQ(Read(path), expected);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"doc.txt"}));

  TextBuffer reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(path).ok());
  EXPECT_EQ(reloaded.Text(), buffer.Text());
}

TEST_F(TextBufferFiles, SaveThroughASymbolicLinkReplacesItsTarget) {
  const std::filesystem::path target = Write("target.txt", "old\r\n");
  std::filesystem::create_symlink("target.txt", m_dir / "link.txt");
  TextBuffer buffer;
  buffer.AppendParagraph("new");
  // The link stays a link, and the file it points to takes the new text.
  ASSERT_TRUE(buffer.SaveToFile(m_dir / "link.txt").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "link.txt"));
  EXPECT_EQ(Read(target), "new\r\n");
}

TEST_F(TextBufferFiles, SavingOntoADirectoryFailsAndLeavesItAlone) {
  std::filesystem::create_directory(m_dir / "sub");
  Write("sub/inside.txt", "inside");
  TextBuffer buffer;
  buffer.AppendParagraph("text");
  buffer.SetModified(true);
  // The save fails with the system's EISDIR text, and the flag stays set. The directory and its
  // contents are untouched, with no other entry added.
  const Status result = buffer.SaveToFile(m_dir / "sub");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, std::strerror(EISDIR));
  EXPECT_TRUE(buffer.Modified());
  EXPECT_EQ(Read(m_dir / "sub" / "inside.txt"), "inside");
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"sub"}));
}

TEST_F(TextBufferFiles, SavingIntoAMissingDirectoryFails) {
  TextBuffer buffer;
  buffer.AppendParagraph("text");
  const Status result = buffer.SaveToFile(m_dir / "nowhere" / "x.txt");
  EXPECT_EQ(BufferFailure(result), MessageId::TextFileWriteFailed);
  EXPECT_EQ(result.error().message, std::strerror(ENOENT));
}

TEST_F(TextBufferFiles, WriteFailureMidwayKeepsTheOldFileAndRemovesTheTemporary) {
  // A file size limit makes the writes fail part way, like a full disk, for any user.
  const std::filesystem::path path = Write("doc.txt", "old\r\n");
  TextBuffer buffer;
  // 1000 lines of 60 letters plus CR LF come to 62000 bytes, well past the 20000-byte limit set
  // below.
  for (int i = 0; i < 1000; ++i) buffer.AppendParagraph(Repeat('w', 60));
  buffer.SetModified(true);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 20000;
  // SIGXFSZ is ignored, so going past the limit makes the write fail with EFBIG instead of ending
  // the process.
  auto* const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status result = buffer.SaveToFile(path);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(BufferFailure(result), MessageId::TextFileWriteFailed);
  EXPECT_EQ(result.error().message, std::strerror(EFBIG));
  EXPECT_TRUE(buffer.Modified());
  EXPECT_EQ(Read(path), "old\r\n");
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"doc.txt"}));
}

TEST_F(TextBufferFiles, SavingIntoAReadOnlyDirectoryFailsAndKeepsTheOldFile) {
  const std::filesystem::path path = Write("doc.txt", "old\r\n");
  ::chmod(m_dir.c_str(), 0555);
  // The directory is made read-only. If the user can still write to it, as root can, the save
  // cannot be made to fail and the test is skipped.
  if (::access(m_dir.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
  TextBuffer buffer;
  buffer.AppendParagraph("new");
  buffer.SetModified(true);
  const Status result = buffer.SaveToFile(path);
  EXPECT_EQ(BufferFailure(result), MessageId::TextFileWriteFailed);
  EXPECT_EQ(result.error().message, std::strerror(EACCES));
  EXPECT_TRUE(buffer.Modified());
  EXPECT_EQ(Read(path), "old\r\n");
}

}  // namespace
}  // namespace tamrel::app
