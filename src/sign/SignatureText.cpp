// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a signature among wrapped lines and decoding its block.
#include "sign/SignatureText.h"

#include <algorithm>

#include "crypto/Radix64.h"

namespace tamrel::sign {

namespace {

constexpr std::size_t kDataLineChars = 64;

// Only ASCII a–z are raised to upper case; every other byte is compared unchanged.
char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Byte-wise, A-Z against a-z only: no locale may change which lines count as headers.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Lengths must match, so a message header or end line with a trailing blank is not recognised.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace

bool IsMessageHeader(std::string_view line) { return EqualIgnoringCase(line, kMessageHeader); }

bool IsSignatureHeader(std::string_view line) {
  // A line shorter than the 20-character prefix can never be a signature header.
  return line.size() >= kSignatureHeader.size() &&
         EqualIgnoringCase(line.substr(0, kSignatureHeader.size()), kSignatureHeader);
}

bool IsEndLine(std::string_view line) { return EqualIgnoringCase(line, kEndLine); }

SignatureLocation FindSignature(const app::TextBuffer& text) {
  const std::size_t lines = text.WrappedLineCount();
  SignatureLocation found;
  // The scan stops at the first header of either kind. A signature header makes the text detached,
  // while a message header leaves n on its line.
  const std::size_t searched = std::min(lines, kHeaderSearchLines);
  std::size_t n = 1;
  for (; n <= searched; ++n) {
    const std::string line = text.WrappedLine(n);
    if (IsSignatureHeader(line)) {
      found.kind = SignatureKind::Detached;
      found.signatureHeader = n;
      return found;
    }
    if (IsMessageHeader(line)) break;
  }
  // The loop ran past the searched lines without a break, so neither header was found and the
  // result stays None with both line numbers 0.
  if (n > searched) return found;

  found.messageHeader = n;
  // Headers inside the signed text are allowed: only the last block counts.
  for (std::size_t k = n + 1; k <= lines; ++k)
    if (IsSignatureHeader(text.WrappedLine(k))) found.signatureHeader = k;
  if (found.signatureHeader == 0)
    found.kind = SignatureKind::NoSignatureAfterMessage;
  else if (found.signatureHeader == found.messageHeader + 1)
    found.kind = SignatureKind::EmptySignedText;
  else
    found.kind = SignatureKind::ClearSigned;
  return found;
}

SignatureBlockText ReadSignatureBlock(const app::TextBuffer& text, std::size_t headerLine) {
  SignatureBlockText block;
  const std::size_t lines = text.WrappedLineCount();
  // A header line out of range gives an empty block that is not complete.
  if (headerLine == 0 || headerLine > lines) return block;
  const std::string header = text.WrappedLine(headerLine);
  // substr limits the length, so a 25-character header yields a key ID of only 5 characters.
  if (header.size() > kKeyIdOffset) block.keyId = header.substr(kKeyIdOffset, kKeyIdLength);
  if (headerLine + 1 <= lines) block.dataLine = text.WrappedLine(headerLine + 1);
  // The end line must lie exactly two lines after the header, with whatever stands in between
  // taken as the data line.
  block.complete = headerLine + 2 <= lines && IsEndLine(text.WrappedLine(headerLine + 2));
  return block;
}

SignatureValues DecodeDataLine(std::string_view text) {
  std::array<std::uint8_t, 40> bytes{};
  // Forty bytes need 54 characters (40·8/6 rounded up). Any bytes not reached keep their zero from
  // initialisation.
  crypto::Radix64Decode(text.substr(0, std::min(text.size(), kDataLineChars)), bytes.data(), bytes.size());
  SignatureValues values;
  std::copy_n(bytes.begin(), values.r.size(), values.r.begin());
  std::copy_n(bytes.begin() + values.r.size(), values.s.size(), values.s.begin());
  return values;
}

}  // namespace tamrel::sign
