// SPDX-License-Identifier: GPL-3.0-or-later
// Text on the clipboard and the bytes it stands for. What this program places there carries
// its bytes in a format of its own beside the plain text, so text copied from the editor or
// decrypted onto the clipboard comes back as the very same bytes (a signature over them still
// verifies); any other program's text comes back as UTF-8.
#pragma once

#include <QMimeData>
#include <optional>
#include <string>

#include "gui/TextCodec.h"

namespace tamrel::gui {

inline constexpr const char* kTextBytesFormat = "application/x-t3decrypt-text-bytes";

// Plain text (the bytes decoded, lines broken by "\n") with the bytes beside it.
QMimeData* TextMimeData(const std::string& bytes, TextEncoding encoding);
// Places the bytes on the clipboard, shown in the encoding they show; false when the clipboard
// did not take them.
bool PlaceOnClipboard(const std::string& bytes);
// The clipboard's text as bytes, nullopt when it holds no text.
std::optional<std::string> ClipboardBytes();

}  // namespace tamrel::gui
