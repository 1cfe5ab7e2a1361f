// SPDX-License-Identifier: GPL-3.0-or-later
// Key IDs: reading, writing and matching them.
#include "keys/KeyId.h"

#include <cstdio>

#include "keys/PubKeyRecord.h"

namespace tamrel::keys {

namespace {

// Indexed by size class, so 0, 1 and 2 give "-", "+" and "*"; ToString and Parse both rely on this
// order.
constexpr char kMarks[] = {'-', '+', '*'};

std::string Hex8(std::uint32_t value) {
  char text[9];
  // "%08X" pads to eight upper-case digits, and the 9-byte buffer holds them plus the terminator;
  // 0x2F gives "0000002F".
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The -1 for a character that is not a hexadecimal digit is what makes Parse refuse the text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

KeyId KeyId::Of(const TPubKeyRecord& record) { return KeyId{record.KeySize(), record.KeyID()}; }

// A size class above 2 would index past kMarks, so it is shown as "?".
std::string KeyId::ToString() const { return (sizeClass <= 2 ? kMarks[sizeClass] : '?') + Hex8(value); }

std::optional<KeyIdPattern> KeyIdPattern::Parse(std::string_view text) {
  KeyIdPattern pattern;
  // Nine characters means a leading size mark; if the first one is no mark, sizeClass stays empty
  // and the text is refused.
  if (text.size() == 9) {
    for (std::uint8_t size = 0; size <= 2; ++size)
      if (text[0] == kMarks[size]) pattern.sizeClass = size;
    if (!pattern.sizeClass) return std::nullopt;
    text.remove_prefix(1);
  }
  if (text.size() != 8) return std::nullopt;
  for (const char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    // Each digit shifts in four bits, so "0000002f" gives 0x2F and eight digits fill all 32 bits.
    pattern.value = (pattern.value << 4) | static_cast<std::uint32_t>(digit);
  }
  return pattern;
}

std::string KeyIdPattern::ToString() const { return sizeClass ? KeyId{*sizeClass, value}.ToString() : Hex8(value); }

}  // namespace tamrel::keys
