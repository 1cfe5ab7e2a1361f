// SPDX-License-Identifier: GPL-3.0-or-later
// Text bytes as the window shows them, and back. Files hold bytes; the window shows them as
// what they are: UTF-8 when they are valid UTF-8, otherwise Windows-1252, the 8-bit code page
// the original system wrote. Decoding never fails and encoding the decoded text gives the
// bytes back; a character an encoding cannot hold is never replaced, the caller is told.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrel::gui {

enum class TextEncoding {
  Utf8,
  Windows1252,
};

const char* EncodingName(TextEncoding encoding);

// Valid UTF-8: shortest forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);
// UTF-8 for valid UTF-8 (plain ASCII included), otherwise Windows-1252.
TextEncoding DetectEncoding(std::string_view bytes);

// The text of the bytes. Windows-1252's five unassigned bytes become the C1 controls of the
// same value, so every byte has a character of its own.
QString DecodeText(std::string_view bytes, TextEncoding encoding);
// The bytes of the text; nullopt when a character has no place in the encoding.
std::optional<std::string> EncodeText(QStringView text, TextEncoding encoding);

// Bytes of unknown encoding as text: DecodeText with DetectEncoding.
QString ShowBytes(std::string_view bytes);

// A paragraph of the editor as its view shows it. A text block cannot hold CR, LF, U+2029 or
// the two frame marks U+FDD0 and U+FDD1 (the document would break its block there), so these
// show as stand-ins: the symbols for CR and LF, and private-use characters for the others.
// `offsets` (when given) receives the byte offset of every UTF-16 unit of the result and, last,
// the paragraph's length; both halves of a surrogate pair get the offset of their character.
QString ShowParagraph(std::string_view bytes, TextEncoding encoding, std::vector<std::uint32_t>* offsets = nullptr);
// The characters the stand-ins stand for, then encoded; for text that may hold stand-ins of
// its own making only (a view that lost track of the paragraph's bytes).
std::optional<std::string> StoreParagraph(QStringView shown, TextEncoding encoding);

}  // namespace tamrel::gui
