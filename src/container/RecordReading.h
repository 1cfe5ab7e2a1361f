// SPDX-License-Identifier: GPL-3.0-or-later
// Reading whole records of the open container's stream, for the listing and the decryption.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/Error.h"
#include "container/Container.h"

namespace tamrel::container {

// Reads exactly count bytes. Error: the reader's failure, or "Unexpected end of file reached."
// for a binary file that ends early, so no field is ever taken from bytes that were not in the
// file.
app::Status ReadExactly(Container& container, std::uint8_t* out, std::size_t count);

// Reads one local header record (decrypting it when the headers are encrypted) and starts a new
// section. A length above 296 gives a header whose magic does not match, which the caller
// reports as corrupted.
app::Status ReadLocalHeaderRecord(Container& container, LocalHeader& header);

// "File has a corrupted local header"
app::Error CorruptedLocalHeader();

// The reader's failure; "Unexpected end of file reached." when it has none.
app::Error ReaderError(const Container& container);

// The lowest next-entry position a record may have that follows the data of this file (data IV
// and stored bytes), the reader standing at the start of that data. Entries that point lower
// overlap, and would let a small container be listed and decrypted many times over.
std::uint64_t FirstEntryAfterData(const ContainerReader& reader, const LocalHeader& header);

}  // namespace tamrel::container
