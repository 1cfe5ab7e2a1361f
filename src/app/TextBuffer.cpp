// SPDX-License-Identifier: GPL-3.0-or-later
// The text buffer: paragraph storage, the word wrap rule, the wrapped line index, and loading
// and saving text files.
#include "app/TextBuffer.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <string>
#include <utility>

#include "app/AtomicFile.h"

namespace tamrel::app {

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The next multiple of kTabSize strictly after `column`, so a tab always advances at least one
// column: column 0 gives 8, 7 gives 8, 8 gives 16.
std::size_t NextTabStop(std::size_t column) { return (column / kTabSize + 1) * kTabSize; }

// Characters from `start` up to and including the one at which the column first reaches the
// wrap column; more than the rest of the paragraph when it never does. Without tabs this is
// simply 80, so one computation serves paragraphs with and without tabs.
std::size_t LineLimit(std::string_view paragraph, std::size_t start) {
  std::size_t column = 0;
  for (std::size_t i = start; i < paragraph.size(); ++i) {
    column = paragraph[i] == '\t' ? NextTabStop(column) : column + 1;
    // The character that brings the column to 80 is counted in the limit, so without tabs the
    // limit is 80; with a tab first the tab alone reaches column 8 and 72 more characters reach
    // 80, giving 73.
    if (column >= kWrapColumn) return i - start + 1;
  }
  // One more than what is left, so WrappedLineEnd's test that the rest fits always passes when the
  // wrap column is never reached.
  return paragraph.size() - start + 1;
}

}  // namespace

std::size_t WrappedLineEnd(std::string_view paragraph, std::size_t start) {
  assert(start < paragraph.size());
  const std::size_t limit = LineLimit(paragraph, start);
  // The rest fits, so the line takes all of it. A rest of exactly 80 plain characters still fits,
  // because the limit is 80 too.
  if (paragraph.size() - start <= limit) return paragraph.size();
  // From the first character beyond the limit back to the line's start.
  for (std::size_t k = limit;; --k) {
    const char c = paragraph[start + k];
    // Example: 79 letters, a blank, then "bb" (82 characters): the limit is 80, index 80 is 'b',
    // index 79 is the blank, so the line ends at 80 with the blank kept and "bb" starts the next
    // line. A kept blank run can take a line past 80 characters.
    if (IsBlankOrTab(c) || c == '-') {
      // The run of blanks and tabs that begins here, or that follows the hyphen, stays on
      // this line.
      std::size_t end = start + k + (c == '-' ? 1 : 0);
      while (end < paragraph.size() && IsBlankOrTab(paragraph[end])) ++end;
      return end;
    }
    // No break point down to the line's start: the word is cut hard at the limit. The character at
    // `start` itself is checked first, so each call moves forward by at least one character.
    if (k == 0) return start + limit;
  }
}

std::vector<WrapPiece> WrapParagraph(std::string_view paragraph) {
  std::vector<WrapPiece> pieces;
  if (paragraph.empty()) {
    // Every paragraph has at least one wrapped line, which CountWrappedLines matches by returning
    // 1; a wrap count of 0 can therefore stand for "not yet known" in TextBuffer.
    pieces.push_back({0, 0});
    return pieces;
  }
  for (std::size_t start = 0; start < paragraph.size();) {
    const std::size_t end = WrappedLineEnd(paragraph, start);
    pieces.push_back({start, end - start});
    start = end;
  }
  return pieces;
}

std::size_t CountWrappedLines(std::string_view paragraph) {
  if (paragraph.empty()) return 1;
  std::size_t count = 0;
  for (std::size_t start = 0; start < paragraph.size(); start = WrappedLineEnd(paragraph, start)) {
    ++count;
  }
  return count;
}

std::string ExpandTabs(std::string_view line) {
  std::string expanded;
  expanded.reserve(line.size());
  for (const char c : line) {
    if (c == '\t') {
      // The column is the length expanded so far, counted from the start of `line`, not of the
      // paragraph; "ab\tc" becomes "ab", six blanks, then "c". LineLimit and LocateCaret count
      // from the piece's start as well, so all three agree.
      expanded.append(NextTabStop(expanded.size()) - expanded.size(), ' ');
    } else {
      expanded += c;
    }
  }
  return expanded;
}

std::string NormalizeParagraph(std::string_view text) {
  // The cut comes first, so blanks that end up last after cutting are stripped too.
  text = text.substr(0, std::min(text.size(), kMaxParagraphLength));
  while (!text.empty() && IsBlankOrTab(text.back())) text.remove_suffix(1);
  return std::string(text);
}

void TextBuffer::Clear() {
  m_paragraphs.clear();
  m_wrapCounts.clear();
  // Drops the line index and the cached pieces.
  ForgetFrom(0);
  m_modified = false;
}

void TextBuffer::AppendParagraph(std::string_view text) {
  // The index of the paragraphs before stays valid; the new one is indexed when asked for.
  m_paragraphs.push_back(NormalizeParagraph(text));
  // The modified flag is left alone.
  m_wrapCounts.push_back(0);
}

const std::string& TextBuffer::Paragraph(std::size_t n) const {
  assert(n >= 1 && n <= m_paragraphs.size());
  return m_paragraphs[n - 1];
}

std::size_t TextBuffer::WrappedLineCount() const {
  EnsureIndexed();
  // The last prefix sum is the total; no paragraphs means no lines.
  return m_lineEnds.empty() ? 0 : m_lineEnds.back();
}

std::string TextBuffer::WrappedLine(std::size_t n) const {
  EnsureIndexed();
  assert(n >= 1 && n <= WrappedLineCount());
  const std::size_t paragraph = ParagraphOfLine(n - 1);
  const std::size_t first = paragraph == 0 ? 0 : m_lineEnds[paragraph - 1];
  const WrapPiece piece = PiecesOf(paragraph)[n - 1 - first];
  return ExpandTabs(std::string_view(m_paragraphs[paragraph]).substr(piece.start, piece.length));
}

bool TextBuffer::IsBlank() const {
  return m_paragraphs.empty() || (m_paragraphs.size() == 1 && m_paragraphs.front().empty());
}

void TextBuffer::SetText(std::string_view text) {
  std::vector<std::string> paragraphs;
  if (!text.empty()) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' && text[i] != '\n') continue;
      paragraphs.push_back(NormalizeParagraph(text.substr(begin, i - begin)));
      // A CR directly followed by LF is one break, not two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      begin = i + 1;
    }
    // The text after the last break is always a paragraph, so "a\n" gives "a" and an empty one.
    // The modified flag is not changed here.
    paragraphs.push_back(NormalizeParagraph(text.substr(begin)));
  }
  m_paragraphs = std::move(paragraphs);
  m_wrapCounts.assign(m_paragraphs.size(), 0);
  ForgetFrom(0);
}

std::string TextBuffer::Text(std::string_view lineBreak) const {
  std::string text;
  for (std::size_t i = 0; i < m_paragraphs.size(); ++i) {
    if (i > 0) text += lineBreak;
    text += m_paragraphs[i];
  }
  return text;
}

void TextBuffer::ReplaceParagraphs(std::size_t first, std::size_t count, std::vector<std::string> replacement) {
  assert(first >= 1 && first - 1 <= m_paragraphs.size());
  assert(count <= m_paragraphs.size() - (first - 1));
  const auto at = static_cast<std::ptrdiff_t>(first - 1);
  const auto removed = static_cast<std::ptrdiff_t>(count);
  // Each replacement is normalized before it goes in, so the rule about stored paragraphs holds
  // for this way in too.
  for (std::string& paragraph : replacement) paragraph = NormalizeParagraph(paragraph);
  m_paragraphs.erase(m_paragraphs.begin() + at, m_paragraphs.begin() + at + removed);
  m_paragraphs.insert(m_paragraphs.begin() + at, std::make_move_iterator(replacement.begin()),
                      std::make_move_iterator(replacement.end()));
  // Wrap counts move with their paragraphs; only the inserted ones start unknown.
  m_wrapCounts.erase(m_wrapCounts.begin() + at, m_wrapCounts.begin() + at + removed);
  m_wrapCounts.insert(m_wrapCounts.begin() + at, replacement.size(), 0);
  // Every prefix sum from the first changed paragraph on shifts, so the index is cut back to the
  // paragraphs before it.
  ForgetFrom(first - 1);
}

void TextBuffer::ReplaceParagraphs(std::vector<std::string> replacement) {
  ReplaceParagraphs(1, m_paragraphs.size(), std::move(replacement));
}

CaretPosition TextBuffer::LocateCaret(std::size_t paragraph, std::size_t offset) const {
  assert(paragraph >= 1 && paragraph <= m_paragraphs.size());
  const std::string& text = m_paragraphs[paragraph - 1];
  assert(offset <= text.size());
  // m_lineEnds must reach the paragraph before this one for the line count below.
  EnsureIndexed();
  const std::vector<WrapPiece>& pieces = PiecesOf(paragraph - 1);
  // The last piece whose start is at or before the offset. With pieces {0,80} and {80,2}, offset
  // 80 gives the second piece and column 1, so a caret on a break belongs to the next line.
  const auto piece = std::prev(std::upper_bound(pieces.begin(), pieces.end(), offset,
                                                [](std::size_t value, const WrapPiece& p) { return value < p.start; }));
  std::size_t column = 0;
  for (std::size_t i = piece->start; i < offset; ++i) {
    column = text[i] == '\t' ? NextTabStop(column) : column + 1;
  }
  const std::size_t linesBefore = paragraph == 1 ? 0 : m_lineEnds[paragraph - 2];
  return {linesBefore + static_cast<std::size_t>(piece - pieces.begin()) + 1, column + 1};
}

Status TextBuffer::LoadFromFile(const std::filesystem::path& path, LineEnds* ends) {
  TextFile file;
  if (Status opened = file.Open(path); !opened) return opened;
  return Load(file, TextLimits{}, ends);
}

Status TextBuffer::Load(TextFile& file, const TextLimits& limits, LineEnds* ends) {
  file.SetByteLimit(limits.bytes);
  std::vector<std::string> paragraphs;
  std::string line;
  while (file.ReadLine(line, kMaxParagraphLength)) {
    // Fails only when one more line than the limit shows up, so a text of exactly `lines` lines
    // loads.
    if (paragraphs.size() == limits.lines)
      return Error::Make(ErrorCode::LimitExceeded, MessageId::TextFileTooLong,
                         "more than " + std::to_string(limits.lines) + " lines");
    paragraphs.push_back(NormalizeParagraph(line));
  }
  // ReadLine gives false both at the end and on failure; only the status tells them apart. The
  // buffer is untouched until this point.
  if (!file.ReadStatus()) return file.ReadStatus();
  // The line end was decided by the first ReadLine, so this does not scan again.
  if (ends) *ends = file.Ends();
  m_paragraphs = std::move(paragraphs);
  m_wrapCounts.assign(m_paragraphs.size(), 0);
  ForgetFrom(0);
  m_modified = false;
  return Ok();
}

Status TextBuffer::SaveToFile(const std::filesystem::path& path, LineEnds ends) {
  const std::string_view lineEnd = LineEndBytes(ends);
  auto writer = AtomicFile::Create(path);
  if (!writer) return TextFileError(MessageId::TextFileWriteFailed, writer.error().systemError);
  std::size_t count = m_paragraphs.size();
  // A text ending with a line break is stored with an empty last paragraph, which the final line
  // end already stands for; {"a", ""} is written as "a" plus one line end.
  if (count > 0 && m_paragraphs.back().empty()) --count;  // no final empty line
  for (std::size_t i = 0; i < count; ++i) {
    Status written = (*writer)->Write(m_paragraphs[i].data(), m_paragraphs[i].size());
    // The line end is written only after its paragraph was written.
    if (written) written = (*writer)->Write(lineEnd.data(), lineEnd.size());
    if (!written) return TextFileError(MessageId::TextFileWriteFailed, written.error().systemError);
  }
  if (Status committed = (*writer)->Commit(); !committed)
    return TextFileError(MessageId::TextFileWriteFailed, committed.error().systemError);
  m_modified = false;
  return Ok();
}

void TextBuffer::EnsureIndexed() const {
  for (std::size_t i = m_lineEnds.size(); i < m_paragraphs.size(); ++i) {
    // Counts already known are reused; only unknown ones wrap the paragraph.
    if (m_wrapCounts[i] == 0) m_wrapCounts[i] = CountWrappedLines(m_paragraphs[i]);
    m_lineEnds.push_back((i == 0 ? 0 : m_lineEnds[i - 1]) + m_wrapCounts[i]);
  }
}

std::size_t TextBuffer::ParagraphOfLine(std::size_t line) const {
  // Walking in order stays within the paragraph read last or moves to the next one.
  for (std::size_t candidate : {m_piecesParagraph, m_piecesParagraph + 1}) {
    if (candidate >= m_lineEnds.size()) continue;
    const std::size_t first = candidate == 0 ? 0 : m_lineEnds[candidate - 1];
    if (line >= first && line < m_lineEnds[candidate]) return candidate;
  }
  // The first paragraph whose line end lies beyond `line`; expects the index to cover all
  // paragraphs.
  return static_cast<std::size_t>(std::upper_bound(m_lineEnds.begin(), m_lineEnds.end(), line) - m_lineEnds.begin());
}

const std::vector<WrapPiece>& TextBuffer::PiecesOf(std::size_t paragraph) const {
  if (m_piecesParagraph != paragraph) {
    // One paragraph is cached; a call for another replaces it, so a reference returned earlier
    // then shows the new paragraph's pieces.
    m_pieces = WrapParagraph(m_paragraphs[paragraph]);
    m_piecesParagraph = paragraph;
  }
  return m_pieces;
}

void TextBuffer::ForgetFrom(std::size_t paragraph) {
  // Wrap counts are not touched here; callers reset the counts of changed paragraphs themselves.
  m_lineEnds.resize(std::min(m_lineEnds.size(), paragraph));
  if (m_piecesParagraph != kNone && m_piecesParagraph >= paragraph) m_piecesParagraph = kNone;
}

}  // namespace tamrel::app
