// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 and Windows-1252 for the window, and the editor's stand-ins.
#include "gui/TextCodec.h"

#include <algorithm>
#include <array>

namespace tamrel::gui {

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the unassigned ones keep their own value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Shown for a byte that starts no valid UTF-8 sequence and for a lone UTF-16 surrogate; in both
// cases the original unit is lost.
constexpr char32_t kReplacement = 0xFFFD;

// The characters a text block cannot hold, and what the view shows instead.
struct StandIn {
  char32_t actual;
  char32_t shown;
};
// ShowParagraph maps actual to shown and StoreParagraph maps shown to actual, each by scanning
// every entry. No shown value is also an actual value, so one pass never maps a character twice.
constexpr std::array<StandIn, 5> kStandIns = {{
    {U'\r', 0x240D},    // SYMBOL FOR CARRIAGE RETURN
    {U'\n', 0x240A},    // SYMBOL FOR LINE FEED
    {0x2029, 0xF2029},  // paragraph separator
    {0xFDD0, 0xFFDD0},  // the document's frame marks
    {0xFDD1, 0xFFDD1},
}};

// The code point at `at` and its length; nullopt for a byte that starts no valid sequence.
std::optional<std::pair<char32_t, std::size_t>> Utf8At(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  // 0xC0 and 0xC1 are left out because every two-byte sequence they start is an overlong form;
  // `least` is the smallest value each length may encode, and it is checked after the loop.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the bytes is invalid; ForEachChar then gives U+FFFD for its
  // lead byte and again for each continuation byte after it.
  if (bytes.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    // Each continuation byte adds six bits. A byte that is not a continuation makes the sequence
    // invalid, and that byte is then read afresh as a lead.
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Example: E0 80 80 builds 0, below 0x800, so it is overlong; ED A0 80 builds 0xD800, a
  // surrogate; F4 90 80 80 builds 0x110000. All three are rejected.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, std::size_t>{value, length};
}

// Only bytes 0x80 to 0x9F go through the table; every other byte is the code point of the same
// value.
char32_t Windows1252Char(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte; }

std::optional<unsigned char> Windows1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  const auto* found = std::find(kHighControls.begin(), kHighControls.end(), static_cast<char16_t>(c));
  // The search compares only the low 16 bits, so a code point above U+FFFF could match a table
  // entry; the range test rejects it whatever the search found.
  if (c > 0xFFFF || found == kHighControls.end()) return std::nullopt;
  return static_cast<unsigned char>(0x80 + (found - kHighControls.begin()));
}

// Expects a code point no higher than U+10FFFF and not a surrogate, which is all ForEachCodePoint
// yields.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Calls visit(character, byte offset) for each character of the bytes, in order.
template <class Visit>
void ForEachChar(std::string_view bytes, TextEncoding encoding, Visit visit) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (encoding == TextEncoding::Windows1252) {
      visit(Windows1252Char(static_cast<unsigned char>(bytes[at])), at);
      ++at;
      continue;
    }
    const auto decoded = Utf8At(bytes, at);
    // An invalid sequence costs one byte and one U+FFFD, so decoding never fails and never stops
    // early.
    visit(decoded ? decoded->first : kReplacement, at);
    at += decoded ? decoded->second : 1;
  }
}

void AppendChar(QString& text, char32_t c) {
  if (c < 0x10000) {
    text += QChar(static_cast<char16_t>(c));
  } else {
    text += QChar(QChar::highSurrogate(c));
    text += QChar(QChar::lowSurrogate(c));
  }
}

// Calls visit(code point) for each character of the text; a lone surrogate is U+FFFD.
template <class Visit>
bool ForEachCodePoint(QStringView text, Visit visit) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    // A high surrogate followed by a low one is one code point and consumes both units; a high
    // surrogate at the end, or before anything else, is lone.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    } else if (QChar::isSurrogate(c)) {
      c = kReplacement;
    }
    // A false from visit stops the walk at once and is passed on; EncodeText uses this to give up
    // at the first character that has no byte.
    if (!visit(c)) return false;
  }
  return true;
}

}  // namespace

const char* EncodingName(TextEncoding encoding) { return encoding == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252"; }

// Empty input counts as valid, so DetectEncoding picks UTF-8 for it, as it does for plain ASCII.
bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto decoded = Utf8At(bytes, at);
    if (!decoded) return false;
    at += decoded->second;
  }
  return true;
}

TextEncoding DetectEncoding(std::string_view bytes) {
  return IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

QString DecodeText(std::string_view bytes, TextEncoding encoding) {
  QString text;
  // Each byte yields at most one UTF-16 unit (a four-byte sequence yields two), so the byte count
  // is enough room.
  text.reserve(static_cast<qsizetype>(bytes.size()));
  ForEachChar(bytes, encoding, [&text](char32_t c, std::size_t) { AppendChar(text, c); });
  return text;
}

std::optional<std::string> EncodeText(QStringView text, TextEncoding encoding) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  // For UTF-8, every code point has bytes, because lone surrogates have already become U+FFFD. For
  // Windows-1252, the first character outside it ends the walk.
  const bool whole = ForEachCodePoint(text, [&](char32_t c) {
    if (encoding == TextEncoding::Utf8) {
      AppendUtf8(bytes, c);
      return true;
    }
    const std::optional<unsigned char> byte = Windows1252Byte(c);
    if (byte) bytes += static_cast<char>(*byte);
    return byte.has_value();
  });
  // The bytes already produced are dropped, so the caller gets all of the text or nothing.
  if (!whole) return std::nullopt;
  return bytes;
}

QString ShowBytes(std::string_view bytes) { return DecodeText(bytes, DetectEncoding(bytes)); }

QString ShowParagraph(std::string_view bytes, TextEncoding encoding, std::vector<std::uint32_t>* offsets) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  if (offsets) offsets->clear();
  ForEachChar(bytes, encoding, [&](char32_t c, std::size_t at) {
    for (const StandIn& standIn : kStandIns)
      if (c == standIn.actual) c = standIn.shown;
    AppendChar(text, c);
    // Resizing to the new text length adds one entry for a single unit and two for a surrogate
    // pair, each holding the character's start. Example: UTF-8 bytes C3 A9 61 give offsets 0 and
    // 2, and 3 is appended after the loop.
    if (offsets) offsets->resize(static_cast<std::size_t>(text.size()), static_cast<std::uint32_t>(at));
  });
  if (offsets) offsets->push_back(static_cast<std::uint32_t>(bytes.size()));
  return text;
}

std::optional<std::string> StoreParagraph(QStringView shown, TextEncoding encoding) {
  QString actual;
  actual.reserve(shown.size());
  // The walk never stops here, so only EncodeText can fail. Each shown value turns back into its
  // actual character, even where the text held that value as itself.
  ForEachCodePoint(shown, [&actual](char32_t c) {
    for (const StandIn& standIn : kStandIns)
      if (c == standIn.shown) c = standIn.actual;
    AppendChar(actual, c);
    return true;
  });
  return EncodeText(actual, encoding);
}

}  // namespace tamrel::gui
