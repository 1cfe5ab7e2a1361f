// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding untrusted text and escaping its control characters.
#include "app/PrintableText.h"

#include <cstdint>

namespace tamrel::app {

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (shortest form, no surrogates,
// at most U+10FFFF), 0 when there is none; the code point in `code`.
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Sequence(text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else {
    // Only ISO 8859-1 characters are ever encoded here.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

void AppendEscape(std::string& out, char32_t code) {
  switch (code) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      constexpr char kDigits[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(kDigits[(code >> 4) & 0xF]);
      out.push_back(kDigits[code & 0xF]);
    }
  }
}

// Calls visit(code, bytes, utf8) for each character of the text as DecodedText reads it, where
// bytes is the character's form in the input and utf8 tells how the text was read.
template <typename Visit>
void ForEachCharacter(std::string_view text, Visit visit) {
  if (IsValidUtf8(text)) {
    char32_t code = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = Utf8Sequence(text, at, code);
      visit(code, text.substr(at, length), true);
      at += length;
    }
  } else {
    for (std::size_t at = 0; at < text.size(); ++at)
      visit(static_cast<char32_t>(static_cast<std::uint8_t>(text[at])), text.substr(at, 1), false);
  }
}

}  // namespace

std::string DecodedText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) AppendUtf8(out, static_cast<std::uint8_t>(c));
  return out;
}

std::string EscapeControls(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  ForEachCharacter(bytes, [&](char32_t code, std::string_view original, bool) {
    if (IsControl(code))
      AppendEscape(out, code);
    else
      out += original;
  });
  return out;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  ForEachCharacter(bytes, [&](char32_t code, std::string_view original, bool utf8) {
    if (IsControl(code))
      AppendEscape(out, code);
    else if (utf8)
      out += original;
    else
      AppendUtf8(out, code);
  });
  return out;
}

bool HasControlCharacters(std::string_view bytes) {
  bool found = false;
  ForEachCharacter(bytes, [&](char32_t code, std::string_view, bool) { found = found || IsControl(code); });
  return found;
}

}  // namespace tamrel::app
