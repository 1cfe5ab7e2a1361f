// SPDX-License-Identifier: GPL-3.0-or-later
// The text file forms every reader of text files must agree on (the editor, key block import,
// signature files): the same lines written with each kind of line end, and the file names
// they are read under.
#pragma once

#include <string>
#include <vector>

namespace tamrel::test {

struct TextFileCase {
  std::string name;
  std::string bytes;               // the file's content
  std::vector<std::string> lines;  // the lines a reader must find in it
  bool Intact(const std::vector<std::string>& written) const { return lines == written; }
};

inline std::string JoinEach(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// `lines` (at least two) written in every form. A file that holds no CR ends its lines at LF;
// one that holds a CR is read by the classic rule, where an LF alone is a character.
inline std::vector<TextFileCase> TextFileCases(const std::vector<std::string>& lines) {
  std::vector<std::string> joined(lines.begin() + 1, lines.end());
  joined.front() = lines[0] + "\n" + lines[1];
  std::string lastOpen = JoinEach(lines, "\n");
  lastOpen.pop_back();
  return {
      {"CR LF", JoinEach(lines, "\r\n"), lines},
      {"CR", JoinEach(lines, "\r"), lines},
      {"LF", JoinEach(lines, "\n"), lines},
      {"LF, the last line without one", lastOpen, lines},
      {"mixed: one LF alone among CR LF", lines[0] + "\n" + JoinEach({lines.begin() + 1, lines.end()}, "\r\n"), joined},
      {"CR LF, 0x1A, then no text", JoinEach(lines, "\r\n") + "\x1A" + "not text\r\n", lines},
      {"LF, 0x1A, then a CR that is no text", JoinEach(lines, "\n") + "\x1A\r\n", lines},
  };
}

// File names every reader must open: plain, UTF-8 and 8-bit (Windows-1252) bytes.
inline const std::vector<std::string>& TextFileNames() {
  static const std::vector<std::string> names{"plain.txt",
                                              "Gr\xC3\xBC\xC3\x9F"
                                              "e \xE2\x9C\x93.txt",
                                              "Gr\xFC\xDF"
                                              "e.txt"};
  return names;
}

// Lines of text that hold UTF-8, 8-bit bytes, an empty line and leading blanks.
inline const std::vector<std::string>& SampleTextLines() {
  static const std::vector<std::string> lines{
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      "", "  indented", "8-bit \xE9t\xE9", "last"};
  return lines;
}

}  // namespace tamrel::test
