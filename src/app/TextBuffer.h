// SPDX-License-Identifier: GPL-3.0-or-later
// The text buffer behind every multi-line text: paragraphs stored without trailing blanks and
// tabs, read back as wrapped lines (wrap column 80, tab size 8), loaded from and saved to text
// files. Also owns the word wrap rule as free functions, so code can wrap without a buffer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/TextFile.h"

namespace tamrel::app {

inline constexpr std::size_t kWrapColumn = 80;
inline constexpr std::size_t kTabSize = 8;
inline constexpr std::size_t kMaxParagraphLength = 32767;

// One wrapped line of a paragraph: `length` characters from `start`, tabs not expanded.
struct WrapPiece {
  std::size_t start = 0;
  std::size_t length = 0;
  friend bool operator==(const WrapPiece&, const WrapPiece&) = default;
};

// The word wrap rule. An empty paragraph is one empty piece; a paragraph whose last break
// consumes its final character gets no empty piece after it.
std::vector<WrapPiece> WrapParagraph(std::string_view paragraph);
std::size_t CountWrappedLines(std::string_view paragraph);
// End (exclusive) of the wrapped line that begins at `start`; start < paragraph.size().
std::size_t WrappedLineEnd(std::string_view paragraph, std::size_t start);

// Tabs become blanks up to the next multiple of 8 columns, counted from the line's start.
std::string ExpandTabs(std::string_view line);

// What a paragraph becomes on entering a buffer: cut to 32767 characters, then stripped of
// the blanks (0x20) and tabs at its end. Leading blanks stay.
std::string NormalizeParagraph(std::string_view text);

// A caret as the editor's status line shows it: wrapped line number and display column
// (tabs expanded), both from 1.
struct CaretPosition {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const CaretPosition&, const CaretPosition&) = default;
};

// Every way into the buffer normalizes paragraphs (NormalizeParagraph), so a stored paragraph
// never exceeds 32767 characters nor ends in a blank or tab. Wrap counts are cached per
// paragraph with a prefix index built lazily, so walking the wrapped lines in order wraps each
// paragraph about twice in all. The caches make const members unsafe to call from two threads
// at once; the buffers live on the user-interface thread.
class TextBuffer {
 public:
  // Empties the text (no paragraphs) and clears the modified flag.
  void Clear();
  void AppendParagraph(std::string_view text);

  std::size_t ParagraphCount() const { return m_paragraphs.size(); }
  // 1-based, 1 <= n <= ParagraphCount(); tabs kept.
  const std::string& Paragraph(std::size_t n) const;

  std::size_t WrappedLineCount() const;
  // 1-based, 1 <= n <= WrappedLineCount(); tabs expanded, the blanks of a break kept.
  std::string WrappedLine(std::size_t n) const;

  // True when the text shows as a single empty line: no paragraph, or one empty paragraph.
  bool IsBlank() const;

  // Whole-text access for the editor and the clipboard. SetText splits at CR LF, lone CR and
  // lone LF alike (clipboards use all three), so "a\n" is "a" and an empty paragraph while ""
  // is no paragraph at all. Pasting the clipboard into an emptied buffer is SetText.
  void SetText(std::string_view text);
  std::string Text(std::string_view lineBreak = "\r\n") const;

  // Replaces paragraphs first .. first+count-1 (1-based; first may be ParagraphCount()+1 to
  // insert at the end) with `replacement`, each normalized. The overload replaces all.
  void ReplaceParagraphs(std::size_t first, std::size_t count, std::vector<std::string> replacement);
  void ReplaceParagraphs(std::vector<std::string> replacement);

  // Caret in paragraph n (1-based) before character `offset` (0-based, at most its length).
  // A caret on a break belongs to the line that starts there.
  CaretPosition LocateCaret(std::size_t paragraph, std::size_t offset) const;

  // Each text file line becomes one paragraph. A file that cannot be opened, or whose reading
  // fails, leaves text and modified flag as they were; on success the flag is clear and `ends`
  // (when given) tells how the file's lines ended.
  Status LoadFromFile(const std::filesystem::path& path, LineEnds* ends = nullptr);
  // The same from a file opened by the caller, within the limits: a text with more lines or
  // bytes ends the reading (TextFileTooLong, TextFileTooLarge) as soon as it shows, and leaves
  // the buffer as it was.
  Status Load(TextFile& file, const TextLimits& limits, LineEnds* ends = nullptr);
  // Every paragraph followed by a line end (CR LF, or LF for a text read from a file that ended
  // its lines so), except a last empty paragraph. Written to a temporary file in the same
  // directory and renamed over the target, so a failure leaves the old file whole. Clears the
  // modified flag only on success.
  Status SaveToFile(const std::filesystem::path& path, LineEnds ends = LineEnds::Classic);

  void SetModified(bool modified) { m_modified = modified; }
  bool Modified() const { return m_modified; }

 private:
  void EnsureIndexed() const;
  // Paragraph index (0-based) holding wrapped line `line` (0-based).
  std::size_t ParagraphOfLine(std::size_t line) const;
  const std::vector<WrapPiece>& PiecesOf(std::size_t paragraph) const;
  void ForgetFrom(std::size_t paragraph);

  std::vector<std::string> m_paragraphs;
  bool m_modified = false;

  // m_wrapCounts[i]: wrapped lines of paragraph i, 0 while not yet known.
  mutable std::vector<std::size_t> m_wrapCounts;
  // m_lineEnds[i]: wrapped lines of paragraphs 0..i; covers a prefix of the paragraphs.
  mutable std::vector<std::size_t> m_lineEnds;
  // The pieces of the paragraph read last, for walking its lines in order.
  mutable std::size_t m_piecesParagraph = kNone;
  mutable std::vector<WrapPiece> m_pieces;

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
};

}  // namespace tamrel::app
