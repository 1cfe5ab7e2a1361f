// SPDX-License-Identifier: GPL-3.0-or-later
// glibc's iconv as the independent judge of UTF-8: the code points of a text, or nullopt when
// it is not valid UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
#pragma once

#include <optional>
#include <string>

namespace tamrel::test {

std::optional<std::u32string> CodePointsByIconv(const std::string& utf8);

}  // namespace tamrel::test
