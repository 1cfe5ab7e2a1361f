// SPDX-License-Identifier: GPL-3.0-or-later
// The text file loader and the text buffer: lines read alike whatever the pieces the file
// arrives in, paragraphs normalized, the word wrap rule covering every paragraph exactly, the
// wrapped line index right after edits, carets inside the text, and save then load giving the
// text back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "app/TextBuffer.h"
#include "app/TextFile.h"

namespace {

using namespace tamrel::app;
using tamrel::fuzz::Check;
using tamrel::fuzz::Choices;

// The lines of the bytes, handed to the reader in pieces of the chosen sizes.
std::vector<std::string> ReadLines(std::string_view bytes, std::size_t limit, Choices& choices) {
  // Each pass over the data (the line-end scan, then the lines) reads it from its start.
  TextFile file([bytes, &choices]() -> TextFile::ByteSource {
    return [bytes, &choices, at = std::size_t{0}](std::span<char> into) mutable -> std::optional<std::size_t> {
      const std::size_t n = std::min({into.size(), bytes.size() - at, choices.Between(1, 100)});
      std::copy_n(bytes.data() + at, n, into.data());
      at += n;
      return n;
    };
  });
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line, limit)) lines.push_back(line);
  Check(file.ReadStatus().ok(), "reading from memory failed");
  return lines;
}

std::vector<std::string> Paragraphs(const TextBuffer& text) {
  std::vector<std::string> out;
  for (std::size_t n = 1; n <= text.ParagraphCount(); ++n) out.push_back(text.Paragraph(n));
  return out;
}

// The wrap of every paragraph covers it exactly, and the buffer's wrapped lines are its pieces.
void CheckWrapping(const TextBuffer& text) {
  std::size_t line = 0;
  for (std::size_t p = 1; p <= text.ParagraphCount(); ++p) {
    const std::string& paragraph = text.Paragraph(p);
    Check(paragraph == NormalizeParagraph(paragraph), "a stored paragraph is not normalized");
    const std::vector<WrapPiece> pieces = WrapParagraph(paragraph);
    Check(pieces.size() == CountWrappedLines(paragraph), "the wrapped line count differs from the pieces");
    std::size_t next = 0;
    for (const WrapPiece& piece : pieces) {
      Check(piece.start == next && (piece.length > 0 || paragraph.empty()), "pieces leave a gap or are empty");
      next = piece.start + piece.length;
      ++line;
      Check(line <= text.WrappedLineCount(), "more pieces than wrapped lines");
      Check(text.WrappedLine(line) == ExpandTabs(std::string_view(paragraph).substr(piece.start, piece.length)),
            "a wrapped line differs from its piece");
    }
    Check(next == paragraph.size(), "the pieces do not end with the paragraph");
  }
  Check(line == text.WrappedLineCount(), "fewer pieces than wrapped lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Choices choices(size * 7919 + (size > 0 ? data[0] : 0));

  // The file loader against the same bytes read from memory in pieces.
  const std::filesystem::path path = tamrel::fuzz::WriteScratchFile("text.txt", bytes);
  TextBuffer text;
  Check(text.LoadFromFile(path).ok(), "loading the scratch file failed");
  const std::vector<std::string> lines = ReadLines(bytes, kMaxParagraphLength, choices);
  Check(lines.size() == text.ParagraphCount(), "the loader and the line reader count different lines");
  for (std::size_t i = 0; i < lines.size(); ++i)
    Check(NormalizeParagraph(lines[i]) == text.Paragraph(i + 1), "the loader and the line reader differ");
  const std::vector<std::string> short255 = ReadLines(bytes, 255, choices);
  Check(short255.size() == lines.size(), "a line limit changed the number of lines");
  for (std::size_t i = 0; i < lines.size(); ++i)
    Check(short255[i] == lines[i].substr(0, 255), "a limited line is not the start of the whole line");
  CheckWrapping(text);

  // Save, then load: the same paragraphs, less a last empty one.
  const std::vector<std::string> loaded = Paragraphs(text);
  Check(text.SaveToFile(path).ok() && !text.Modified(), "saving failed");
  TextBuffer reloaded;
  Check(reloaded.LoadFromFile(path).ok(), "loading the saved file failed");
  std::vector<std::string> expected = loaded;
  if (!expected.empty() && expected.back().empty()) expected.pop_back();
  Check(Paragraphs(reloaded) == expected, "save then load changed the text");

  // Edits keep the wrapped line index right; carets land inside the text.
  TextBuffer edited;
  edited.SetText(bytes);
  (void)edited.WrappedLineCount();
  for (int edit = 0; edit < 4 && edited.ParagraphCount() > 0; ++edit) {
    const std::size_t count = edited.ParagraphCount();
    const std::size_t first = choices.Between(1, count);
    const std::size_t removed = choices.Between(0, std::min<std::size_t>(3, count - first + 1));
    std::vector<std::string> replacement;
    for (std::size_t k = choices.Between(0, 2); k > 0; --k)
      replacement.push_back(edited.Paragraph(choices.Between(1, count)) + std::string(choices.Between(0, 90), 'w'));
    edited.ReplaceParagraphs(first, removed, replacement);
    if (edited.ParagraphCount() == 0) break;
    const std::size_t p = choices.Between(1, edited.ParagraphCount());
    const CaretPosition caret = edited.LocateCaret(p, choices.Between(0, edited.Paragraph(p).size()));
    Check(caret.line >= 1 && caret.line <= edited.WrappedLineCount(), "a caret outside the wrapped lines");
    if (edit % 2 == 1) edited.AppendParagraph(bytes.substr(0, choices.Between(0, bytes.size())));
  }
  CheckWrapping(edited);
  return 0;
}
