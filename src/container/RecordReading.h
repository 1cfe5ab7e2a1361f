// SPDX-License-Identifier: GPL-3.0-or-later
// Reading whole records of the open container's stream, for the listing and the decryption.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/Interaction.h"
#include "container/Container.h"

namespace tamrel::container {

// Reads exactly count bytes. A failure of the reader is shown with its message; a short
// read (a binary file that ends early) is shown as "Unexpected end of file reached." and
// sets the abort flag, so no field is ever taken from bytes that were not in the file.
bool ReadExactly(Container& container, app::Interaction& ui, std::uint8_t* out, std::size_t count);

// Reads one local header record (decrypting it when the headers are encrypted) and starts
// a new section. False after a read failure (already shown). A length above 296 gives a
// header whose magic does not match, which the caller reports as corrupted.
bool ReadLocalHeaderRecord(Container& container, app::Interaction& ui, LocalHeader& header);

// The lowest next-entry position a record may have that follows the data of this file (data IV
// and stored bytes), the reader standing at the start of that data. Entries that point lower
// overlap, and would let a small container be listed and decrypted many times over.
std::uint64_t FirstEntryAfterData(const ContainerReader& reader, const LocalHeader& header);

}  // namespace tamrel::container
