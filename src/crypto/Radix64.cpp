// SPDX-License-Identifier: GPL-3.0-or-later
// Radix-64 encoding and decoding: single characters, groups, and whole texts.
#include "crypto/Radix64.h"

#include <cassert>
#include <cstring>

namespace tamrel::crypto {

char Radix64Char(unsigned value) {
  assert(value < 64);
  // The mask keeps the index inside the alphabet even where the assert is compiled out.
  return kRadix64Alphabet[value & 63u];
}

std::uint8_t Radix64Value(char c) {
  // Characters are 8-bit codes 0..255 whatever the signedness of char.
  const auto code = static_cast<std::uint8_t>(c);
  // Examples: '0' (48) gives 2, 'A' (65) gives 12, 'a' (97) gives 38; a space (32) gives 32 - 46
  // modulo 256 = 242.
  if (code == '+') return 0;
  if (code == '-') return 1;
  if (code <= '9') return static_cast<std::uint8_t>(code - 46);
  if (code <= 'Z') return static_cast<std::uint8_t>(code - 53);
  return static_cast<std::uint8_t>(code - 59);
}

bool IsRadix64Char(char c) {
  const std::uint8_t value = Radix64Value(c);
  // A character is accepted only if its value maps back to it: '/' (47) gives 1, whose alphabet
  // character is '-', so '/' is refused.
  return value < 64 && kRadix64Alphabet[value] == c;
}

void Radix64EncodeGroup(const std::uint8_t* in, char* out) {
  // The 24 input bits are cut into four 6-bit values, highest bits first.
  out[0] = Radix64Char(in[0] >> 2);
  out[1] = Radix64Char(((in[0] & 3u) << 4) | (in[1] >> 4));
  out[2] = Radix64Char(((in[1] & 15u) << 2) | (in[2] >> 6));
  out[3] = Radix64Char(in[2] & 63u);
}

void Radix64DecodeGroup(const char* in, std::uint8_t* out) {
  // Values need not be below 64; every result is kept to 8 bits.
  const unsigned a = Radix64Value(in[0]);
  const unsigned b = Radix64Value(in[1]);
  const unsigned c = Radix64Value(in[2]);
  const unsigned d = Radix64Value(in[3]);
  // The casts drop the bits that values above 63 push past 8 bits.
  out[0] = static_cast<std::uint8_t>((a << 2) | (b >> 4));
  out[1] = static_cast<std::uint8_t>((b << 4) | (c >> 2));
  out[2] = static_cast<std::uint8_t>((c << 6) | d);
}

std::string Radix64Encode(const std::uint8_t* data, std::size_t length) {
  assert(data != nullptr || length == 0);
  // Example: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, all overwritten below.
  std::string text((length + 2) / 3 * 4, '\0');
  char* out = text.data();
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3, out += 4) Radix64EncodeGroup(data + i, out);
  if (i < length) {
    // A trailing 1 or 2 bytes are encoded as if followed by zero bytes.
    std::uint8_t last[3] = {};
    std::memcpy(last, data + i, length - i);
    Radix64EncodeGroup(last, out);
  }
  return text;
}

std::vector<std::string> Radix64EncodeLines(const std::uint8_t* data, std::size_t length) {
  std::vector<std::string> lines;
  // Example: 100 bytes give lines of 48, 48 and 4 bytes, that is 64, 64 and 8 characters.
  for (std::size_t i = 0; i < length; i += kRadix64LineBytes) {
    const std::size_t piece = length - i < kRadix64LineBytes ? length - i : kRadix64LineBytes;
    lines.push_back(Radix64Encode(data + i, piece));
  }
  return lines;
}

std::size_t Radix64Decode(std::string_view text, std::uint8_t* out, std::size_t outLength) {
  assert(out != nullptr || outLength == 0);
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < text.size() && written < outLength; pos += 4) {
    const std::size_t chars = text.size() - pos < 4 ? text.size() - pos : 4;
    // Missing characters of a partial group only touch bytes that are not taken from it.
    char group[4] = {'+', '+', '+', '+'};
    std::memcpy(group, text.data() + pos, chars);
    std::uint8_t bytes[3];
    Radix64DecodeGroup(group, bytes);
    // Example: a 54-character line is 13 full groups (39 bytes) and 2 characters carrying 1 more,
    // 40 in all; a single leftover character carries none.
    const std::size_t carried = chars - 1;  // 4 characters carry 3 bytes, 3 carry 2, 2 carry 1
    for (std::size_t k = 0; k < carried && written < outLength; ++k) out[written++] = bytes[k];
  }
  // The unfilled tail of out is zeroed, as the header promises.
  if (written < outLength) std::memset(out + written, 0, outLength - written);
  return written;
}

}  // namespace tamrel::crypto
