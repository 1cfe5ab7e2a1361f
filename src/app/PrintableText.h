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

// The text with every control character of DecodedText's reading shown visibly: tab, line
// feed and carriage return as \t, \n, \r; the other C0 controls (U+0000..U+001F), DEL (U+007F)
// and the C1 controls (U+0080..U+009F: in UTF-8 text the characters, in 8-bit text the bytes
// 0x80..0x9F) as \x and two lower-case hexadecimal digits ("\x1b"). Every other byte is kept
// as it is, so the text stays in its own encoding: for messages that are shown as the system's
// texts are. A backslash is kept too: stored DOS names use it as their directory separator.
std::string EscapeControls(std::string_view bytes);

// The characters of DecodedText with the same escapes: valid UTF-8 holding no control
// character, for terminals and windows that show UTF-8.
std::string Printable(std::string_view bytes);

// Whether the text holds a character EscapeControls escapes.
bool HasControlCharacters(std::string_view bytes);

}  // namespace tamrel::app
