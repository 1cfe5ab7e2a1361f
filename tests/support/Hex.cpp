// SPDX-License-Identifier: GPL-3.0-or-later
// Hex text <-> bytes for tests and vector files.
#include "Hex.h"

#include <stdexcept>

namespace tamrel::test {

namespace {
// -1 marks a character that is not a hex digit; FromHex throws on it.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Bytes FromHex(std::string_view text) {
  Bytes out;
  // `high` holds the first digit of a pending pair and is -1 when none is pending. Blanks may fall
  // inside a pair, so "a b" gives the byte 0xab.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    const int v = DigitValue(c);
    if (v < 0) throw std::invalid_argument("bad hex digit in: " + std::string(text));
    if (high < 0) {
      high = v;
    } else {
      // For "3F": high = 3 and v = 15, giving 3 * 16 + 15 = 63.
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  // A digit still pending at the end means the text had an odd count.
  if (high >= 0) throw std::invalid_argument("odd number of hex digits in: " + std::string(text));
  return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    // The high nibble comes first, so 0xA5 gives "a5".
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

// Each char becomes one byte with no encoding step.
Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace tamrel::test
