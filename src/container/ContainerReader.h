// SPDX-License-Identifier: GPL-3.0-or-later
// ContainerReader: delivers a TMR container's logical byte stream from a binary file, from an
// armored file (whole or split into NAME.P01 ... NAME.P99) or from the armored wrapped lines
// of a text buffer, with the positions the listing and decryption flows record and return to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/Error.h"
#include "app/ReadOnlyFile.h"

namespace tamrel::app {
class TextBuffer;
}

namespace tamrel::container {

enum class ReaderForm {
  Binary,
  Armor,
};

// Where a section starts. value: byte offset in the part's file (file sources) or the line
// counter (text source); part: the split part holding it (1 when not split); line: the line
// counter at that point, so that line offsets stay right after returning here.
struct ReaderPosition {
  std::uint64_t value = 0;
  int part = 1;
  std::uint64_t line = 1;
  friend bool operator==(const ReaderPosition&, const ReaderPosition&) = default;
};

// A failure sets the reader's failed state and keeps an error value with the message to show.
// Reads go on reporting the full count asked for in the armor form after a failure, so
// callers check Failed() after every read. Cancel is not the reader's business: the chain
// that pulls from it stops pulling.
class ContainerReader {
 public:
  // Longest armor line kept; longer text lines are delivered in pieces of this size.
  static constexpr std::size_t kMaxLine = 82;
  // FindArmor looks at no more lines than this.
  static constexpr int kArmorSearchLines = 100;
  static constexpr const char* kUnexpectedEnd = "Unexpected end of file reached.";

  ContainerReader() = default;
  ContainerReader(const ContainerReader&) = delete;
  ContainerReader& operator=(const ContainerReader&) = delete;

  // Opens a file read-only and forgets any earlier source. split: the name ends in ".P01"
  // (IsSplitName): armor may continue in NAME.P02 ... NAME.P99. The form is binary until
  // SetBinary or FindArmor decides. A file that is not a regular file (a named pipe) is read
  // as OpenDescriptor reads one: never split, never opened again. Error: "Error opening " +
  // file name without directory (Io), or the temporary file's error.
  app::Status OpenFile(const std::filesystem::path& path, bool split, bool keepForRereading = true);
  // Reads an open descriptor (standard input) as a file that is never split and never opened
  // again; the caller keeps it open. A stream is read once, or kept in an unlinked temporary
  // file when keepForRereading (listing and then decrypting go back). Error: "Error opening "
  // + displayName (Io), or ReadOnlyFile::TemporaryFileError when that file cannot be made.
  app::Status OpenDescriptor(int fd, const std::string& displayName, bool keepForRereading);
  // Armor from the wrapped lines of `text` (cut to 82 characters); `text` must outlive the
  // reader's use of it. Forgets any earlier source.
  void UseText(const app::TextBuffer& text);
  // Closes the file; form, split flag and positions are kept, and SetPosition opens the
  // file (or the part it names) again. A descriptor stays open.
  void Close();

  // The first up to n bytes of the file (fewer when it is shorter; 0 for a text source).
  // Error: "Error opening " + file name when the read fails (Io).
  app::Result<std::size_t> ReadHead(std::uint8_t* out, std::size_t n);
  // Binary form; the stream continues after the first headBytes bytes.
  void SetBinary(std::size_t headBytes);

  struct ArmorStart {
    bool found = false;
    int formatCode = 0;  // two hexadecimal digits after "Begin TMRX"; 0 when they are not
  };
  // Armor form: finds the "Begin TMRX" line among the first 100 lines, from the start of
  // the file or text (or from the armor search start), and records its line number. Not finding it is no failure; a
  // stream that could not be read or kept fails the reader (Failure()).
  ArmorStart FindArmor();
  // A file's armor search begins at this byte offset, the start of a line, instead of at 0:
  // an armor block deep inside a larger text (a saved e-mail). Line offsets count from its
  // "Begin TMRX" line wherever that is. Kept until the next Open.
  void SetArmorSearchStart(std::uint64_t offset) { m_armorFrom = offset; }

  // Binary: up to n bytes, fewer at the end of the file (out[count..n) left as it was).
  // Armor: n bytes, always reported as n; after a failure the rest of
  // out is left as it was.
  std::size_t ReadBytes(std::uint8_t* out, std::size_t n);
  // Armor: the next byte comes from a fresh line. No effect on the binary form.
  void StartSection();

  ReaderPosition Position() const;
  // Goes to a position taken by Position(), opening the file or its part again when needed
  // (failure: "Error opening split file:\r" + part name, or "Error opening " + file name,
  // and the failed state). Armor: the next byte comes from a fresh line.
  void SetPosition(const ReaderPosition& p);

  // Armor: reads and discards n lines, switching parts on "End TMR"; stops at a failure.
  void SkipLines(std::uint64_t n);
  // Moves to the local header record a next-entry position points at: binary, that byte
  // offset in the current file; armor, that line offset from the "Begin TMRX" line (a
  // position at or before the current line skips nothing).
  void SkipToNextEntry(std::uint32_t nextEntry);

  std::uint64_t LineCounter() const { return m_lineCounter; }
  std::uint64_t BeginLine() const { return m_beginLine; }

  bool Failed() const { return m_failed; }
  // The failure behind the failed state; nullopt while the reader has not failed.
  const std::optional<app::Error>& Failure() const;
  // Starts afresh after a failure the caller has dealt with (a run after a listing cut short).
  void ClearFailure() {
    m_failed = false;
    m_failure.reset();
  }

  ReaderForm Form() const { return m_form; }
  bool Split() const { return m_split; }
  int PartNumber() const { return m_part; }

  // The name ends in ".P01", in any case.
  static bool IsSplitName(const std::filesystem::path& path);
  // NAME.P01 -> NAME.Pkk: the last two characters replaced by the part number, two digits.
  static std::filesystem::path PartPath(const std::filesystem::path& firstPart, int part);

 private:
  enum class Source {
    None,
    File,
    Text,
  };
  // Position 1..48 is the next byte of the decoded line; 49 means a new line is needed.
  static constexpr int kNeedLine = 49;

  void ResetState();
  void Fail(app::Error error);
  // A short read of the file that came from keeping or stopping a stream, not from the file:
  // fails with that cause and returns true.
  bool FailedStream();
  bool SourceExhausted();
  // One armor line into m_line, counted; at the end of the source fails with
  // "Unexpected end of file reached.".
  bool ReadLine();
  bool ReadFileLine();
  bool ReadTextLine();
  // ReadLine, then the part switch when the line closes a part of a split container.
  bool ReadLineAcrossParts();
  bool SwitchToNextPart();
  bool OpenPart(int part);
  bool LineIs(std::string_view text) const;

  bool m_failed = false;
  std::optional<app::Error> m_failure;

  Source m_source = Source::None;
  app::ReadOnlyFile m_file;
  bool m_readOnce = false;  // a descriptor or a pipe: never opened again
  std::string m_displayName;
  const app::TextBuffer* m_text = nullptr;
  std::filesystem::path m_firstPart;

  ReaderForm m_form = ReaderForm::Binary;
  bool m_split = false;
  int m_part = 1;

  std::array<char, kMaxLine> m_line{};
  std::size_t m_lineLength = 0;
  std::array<std::uint8_t, 48> m_decoded{};
  int m_position = kNeedLine;
  std::uint64_t m_lineCounter = 1;
  std::uint64_t m_beginLine = 0;
  std::uint64_t m_armorFrom = 0;
};

}  // namespace tamrel::container
