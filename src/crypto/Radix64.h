// SPDX-License-Identifier: GPL-3.0-or-later
// Radix-64 text encoding of binary data (XXencode alphabet, no padding characters), used by
// the container armor, key text blocks and signature data lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamrel::crypto {

// Values 0 to 63 in this order.
inline constexpr std::string_view kRadix64Alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A full text line carries 48 bytes as 64 characters.
inline constexpr std::size_t kRadix64LineBytes = 48;
inline constexpr std::size_t kRadix64LineChars = 64;

// The character for a value 0..63.
char Radix64Char(unsigned value);

// The reading rule, applied to any character without checking it: "+" is 0, "-" is 1, any
// other code up to "9" is code - 46, up to "Z" code - 53, any other code - 59, modulo 256.
// Characters outside the alphabet thus give wrong values (possibly above 63), never a failure.
std::uint8_t Radix64Value(char c);

// True exactly for the 64 characters of the alphabet, for callers that validate.
bool IsRadix64Char(char c);

// Three bytes to four characters.
void Radix64EncodeGroup(const std::uint8_t* in, char* out);

// Four characters (read by Radix64Value, so never refused) to three bytes.
void Radix64DecodeGroup(const char* in, std::uint8_t* out);

// Encodes every 3 bytes as 4 characters. A final partial group is completed with zero bytes
// and written as 4 characters, so the text has 4 * ceil(length / 3) characters.
std::string Radix64Encode(const std::uint8_t* data, std::size_t length);

// Radix64Encode in lines of 48 bytes (64 characters); the last line is shorter when the data
// does not fill it. No data gives no lines.
std::vector<std::string> Radix64EncodeLines(const std::uint8_t* data, std::size_t length);

// Decodes text in groups of 4 characters from its first character into out, stopping when
// out is full or the text ends. A final partial group of 2 or 3 characters gives the 1 or 2
// bytes those characters carry completely; a single leftover character gives nothing. Bytes
// of out past the returned count are set to zero. Returns the number of bytes decoded.
// A 64-character armor line fills 48 bytes; a signature data line of 54 characters or more
// fills 40.
std::size_t Radix64Decode(std::string_view text, std::uint8_t* out, std::size_t outLength);

}  // namespace tamrel::crypto
