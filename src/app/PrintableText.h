// SPDX-License-Identifier: GPL-3.0-or-later
// Text from files (file names, user IDs, labels) made safe to show: control characters are
// shown as visible escapes, so a name can neither drive a terminal nor forge lines.
#pragma once

#include <string>
#include <string_view>

namespace tamrel::app {

// Text from a file as characters: valid UTF-8 is read as UTF-8; anything else is 8-bit text
// (as the encrypting side wrote it, with no character set recorded) and each byte is read as
// the ISO 8859-1 character of that value. The result is valid UTF-8, nothing escaped.
std::string DecodedText(std::string_view bytes);

// DecodedText with every control character shown visibly: tab, line feed and carriage return
// as \t, \n, \r; the other C0 controls (U+0000..U+001F), DEL (U+007F) and the C1 controls
// (U+0080..U+009F) as \x and two lower-case hexadecimal digits of the code point ("\x1b").
// A backslash is left as it is: stored DOS names use it as their directory separator. The
// result is valid UTF-8 holding no control character.
std::string Printable(std::string_view bytes);

// Whether the text holds a character Printable escapes.
bool HasControlCharacters(std::string_view bytes);

}  // namespace tamrel::app
