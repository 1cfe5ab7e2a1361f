// SPDX-License-Identifier: GPL-3.0-or-later
// Hex text <-> bytes for tests and vector files.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tamrel::test {

using Bytes = std::vector<std::uint8_t>;

// Accepts upper or lower case; blanks between digits are ignored. Throws on anything else.
Bytes FromHex(std::string_view text);
std::string ToHex(const std::uint8_t* data, std::size_t length);
inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }
Bytes FromText(std::string_view text);

// length bytes drawn from rng.
inline Bytes RandomBytes(std::mt19937& rng, std::size_t length) {
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes bytes(length);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
  return bytes;
}

}  // namespace tamrel::test
