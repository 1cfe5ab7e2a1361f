// SPDX-License-Identifier: GPL-3.0-or-later
// KeyId: a key's identity as the program compares it: its size class (0, 1, 2 for 512, 1024,
// 1536 bits; shown as the marks "-", "+", "*") and its 32-bit KeyID. Keys are picked by this
// value, never by the text of a list's line. KeyIdPattern is a key ID as a person types it:
// the key ID string ("-0A11CE00") or its eight hexadecimal digits alone, in any case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamrel::keys {

class TPubKeyRecord;

struct KeyId {
  std::uint8_t sizeClass = 0;  // as stored; above 2 only in damaged data
  std::uint32_t value = 0;

  static KeyId Of(const TPubKeyRecord& record);
  // The key ID string: size mark and 8 upper-case hexadecimal digits ("?" for a size class
  // above 2).
  std::string ToString() const;
  friend bool operator==(const KeyId&, const KeyId&) = default;
};

struct KeyIdPattern {
  std::optional<std::uint8_t> sizeClass;  // none when only the digits were given
  std::uint32_t value = 0;

  // "-0A11CE00", "+0000002f", "*00000001" or "0A11CE00"; nullopt for anything else.
  static std::optional<KeyIdPattern> Parse(std::string_view text);
  bool Matches(const KeyId& id) const { return value == id.value && (!sizeClass || *sizeClass == id.sizeClass); }
  // As typed, normalised: the key ID string, or the eight upper-case digits alone.
  std::string ToString() const;
};

}  // namespace tamrel::keys
