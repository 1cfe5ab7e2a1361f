// SPDX-License-Identifier: GPL-3.0-or-later
// The text forms of a signature: recognising the message header, the signature header and the
// end line among a text buffer's wrapped lines, finding a clear-signed message or a detached
// signature, reading the three lines of its block and decoding the data line into r and s.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/TextBuffer.h"

namespace tamrel::sign {

inline constexpr std::string_view kMessageHeader = "-----BEGIN TAMREL SIGNED MESSAGE-----";
inline constexpr std::string_view kSignatureHeader = "-----BEGIN TMRSIG30 ";
inline constexpr std::string_view kEndLine = "-----END TAMREL SIGNATURE-----";
// Only this many leading lines are searched for the first header.
inline constexpr std::size_t kHeaderSearchLines = 100;
// Characters 21 to 29 of the signature header: size mark and 8 hexadecimal digits.
inline constexpr std::size_t kKeyIdOffset = 20;
inline constexpr std::size_t kKeyIdLength = 9;

// A 160-bit signature value, least significant byte first.
using SignatureNumber = std::array<std::uint8_t, 20>;

struct SignatureValues {
  SignatureNumber r{};
  SignatureNumber s{};
};

// The whole line, letter case ignored.
bool IsMessageHeader(std::string_view line);
// The first 20 characters, letter case ignored; what follows is not examined here.
bool IsSignatureHeader(std::string_view line);
// The whole line, letter case ignored.
bool IsEndLine(std::string_view line);

enum class SignatureKind {
  None,                     // no header among the first 100 lines
  Detached,                 // a signature header came first
  ClearSigned,              // a message header, later lines, then a signature header
  NoSignatureAfterMessage,  // a message header with no signature header after it
  EmptySignedText,          // the signature header directly follows the message header
};

// Line numbers are the buffer's wrapped line numbers, from 1; 0 where there is none.
struct SignatureLocation {
  SignatureKind kind = SignatureKind::None;
  std::size_t messageHeader = 0;
  std::size_t signatureHeader = 0;  // for a clear-signed message the last one in the text
};

SignatureLocation FindSignature(const app::TextBuffer& text);

// The block that begins at a signature header.
struct SignatureBlockText {
  std::string keyId;      // characters 21..29 as they stand; shorter when the header is
  std::string dataLine;   // empty when the block is cut off before it
  bool complete = false;  // a data line and a recognised end line follow the header
};

// headerLine: 1 <= headerLine <= text.WrappedLineCount().
SignatureBlockText ReadSignatureBlock(const app::TextBuffer& text, std::size_t headerLine);

// r from the first 20 decoded bytes, s from the next 20. Only the first 64 characters count;
// 54 of them give all 40 bytes. Bytes a shorter line does not reach are zero, and characters
// outside the alphabet decode by the lenient reading rule: such lines just fail to verify.
SignatureValues DecodeDataLine(std::string_view text);

}  // namespace tamrel::sign
