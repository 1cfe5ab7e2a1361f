// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 to UTF-32 through iconv (UTF-32 cannot hold what UTF-8 must not encode).
#include "Utf8Reference.h"

#include <iconv.h>

#include <stdexcept>

namespace tamrel::test {

std::optional<std::u32string> CodePointsByIconv(const std::string& utf8) {
  iconv_t cd = ::iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string in = utf8;
  // Each UTF-8 byte yields at most one code point of four bytes, so four times the input length
  // always fits.
  std::string out(utf8.size() * 4 + 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  // The text counts as valid only if iconv reports no error and inLeft is zero, meaning all input
  // bytes were consumed.
  const bool valid = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  ::iconv_close(cd);
  if (!valid) return std::nullopt;
  std::u32string codes;
  for (std::size_t i = 0; i + 4 <= out.size() - outLeft; i += 4) {
    char32_t code = 0;
    // The four bytes are little-endian, so byte 3 is the most significant. For example, 41 00 00
    // 00 gives U+0041.
    for (int b = 3; b >= 0; --b) code = (code << 8) | static_cast<std::uint8_t>(out[i + static_cast<std::size_t>(b)]);
    codes.push_back(code);
  }
  return codes;
}

}  // namespace tamrel::test
