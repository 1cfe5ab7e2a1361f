// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a signature in a text, clear-signed or detached: the text as the Verify command
// fills its buffer from a disk file (lines cut to 255 characters) or from the clipboard, the
// search, the three lines of the block, the data line, and the signed text read in pieces of
// any size giving exactly the bytes it counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "app/TextBuffer.h"
#include "app/TextFile.h"
#include "sign/SignatureText.h"
#include "sign/SignedTextReader.h"

namespace {

using namespace tamrel;
using tamrel::fuzz::Check;

void FillLikeVerify(std::string_view bytes, bool fromFile, app::TextBuffer& editor2) {
  if (fromFile) {
    // Each pass over the data (the line-end scan, then the lines) reads it from its start.
    app::TextFile file([bytes]() -> app::TextFile::ByteSource {
      return [bytes, at = std::size_t{0}](std::span<char> into) mutable -> std::optional<std::size_t> {
        const std::size_t n = std::min(into.size(), bytes.size() - at);
        std::copy_n(bytes.data() + at, n, into.data());
        at += n;
        return n;
      };
    });
    std::string line;
    while (file.ReadLine(line, 255)) editor2.AppendParagraph(line);
    return;
  }
  app::TextBuffer pasted;
  pasted.SetText(bytes);
  for (std::size_t n = 1; n <= pasted.WrappedLineCount(); ++n) {
    std::string line = pasted.WrappedLine(n);
    if (line.size() > 255) line.resize(255);
    editor2.AppendParagraph(line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool fromFile = (data[0] & 1) != 0;
  fuzz::Choices choices(data[0]);
  app::TextBuffer editor2;
  FillLikeVerify(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), fromFile, editor2);

  const std::size_t lines = editor2.WrappedLineCount();
  const sign::SignatureLocation found = sign::FindSignature(editor2);
  Check(found.signatureHeader <= lines && found.messageHeader <= lines, "a header beyond the text");
  switch (found.kind) {
    case sign::SignatureKind::None:
      return 0;
    case sign::SignatureKind::NoSignatureAfterMessage:
      Check(found.messageHeader >= 1 && found.messageHeader <= 100, "a message header not among the first 100 lines");
      return 0;
    case sign::SignatureKind::Detached:
      Check(found.signatureHeader >= 1 && found.signatureHeader <= 100,
            "a detached block not among the first 100 lines");
      Check(sign::IsSignatureHeader(editor2.WrappedLine(found.signatureHeader)), "not a signature header");
      break;
    case sign::SignatureKind::EmptySignedText:
    case sign::SignatureKind::ClearSigned:
      Check(found.messageHeader >= 1 && found.messageHeader < found.signatureHeader, "headers out of order");
      Check(sign::IsMessageHeader(editor2.WrappedLine(found.messageHeader)), "not a message header");
      Check(sign::IsSignatureHeader(editor2.WrappedLine(found.signatureHeader)), "not a signature header");
      break;
  }

  const sign::SignatureBlockText block = sign::ReadSignatureBlock(editor2, found.signatureHeader);
  Check(block.keyId.size() <= sign::kKeyIdLength, "a key ID longer than its field");
  (void)sign::DecodeDataLine(block.dataLine);

  if (found.kind == sign::SignatureKind::Detached) return 0;
  // The signed text in pieces: exactly the lines with CR LF, as many bytes as counted.
  std::string expected;
  for (std::size_t n = found.messageHeader + 1; n < found.signatureHeader; ++n)
    expected += editor2.WrappedLine(n) + "\r\n";
  sign::SignedTextReader reader(editor2, found.messageHeader + 1, found.signatureHeader - 1);
  Check(reader.ByteCount() == expected.size(), "the byte count differs from the lines");
  std::string delivered;
  std::vector<std::uint8_t> piece(8192);
  for (;;) {
    const std::size_t capacity = choices.Between(1, piece.size());
    const std::size_t n = reader.ReadSignedChunk(piece.data(), capacity);
    Check(n <= capacity, "a piece larger than asked for");
    if (n == 0) break;
    delivered.append(reinterpret_cast<const char*>(piece.data()), n);
    Check(delivered.size() <= expected.size(), "more bytes than counted");
  }
  Check(delivered == expected, "the signed text read in pieces differs");
  return 0;
}
