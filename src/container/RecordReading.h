// SPDX-License-Identifier: GPL-3.0-or-later
// Reading whole records of the open container's stream, for the listing and the decryption.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/Error.h"
#include "container/Container.h"

namespace tamrel::container {

// Reads exactly count bytes. Error: the reader's failure, or "Unexpected end of file reached."
// for a binary file that ends early (the abort flag is then set as well), so no field is ever
// taken from bytes that were not in the file.
app::Status ReadExactly(Container& container, std::uint8_t* out, std::size_t count);

// Reads one local header record (decrypting it when the headers are encrypted) and starts a new
// section. A length above 296 gives a header whose magic does not match, which the caller
// reports as corrupted.
app::Status ReadLocalHeaderRecord(Container& container, LocalHeader& header);

// "File has a corrupted local header"
app::Error CorruptedLocalHeader();

// The reader's failure behind an abort; "Unexpected end of file reached." when it has none.
app::Error ReaderError(const Container& container);

}  // namespace tamrel::container
