// SPDX-License-Identifier: GPL-3.0-or-later
// What the exported calls share: the usage failure, the container a handle still has open, a
// flow's failure as the caller's status, and the key ID a caller typed.
#pragma once

#include <cstddef>
#include <optional>

#include "app/Error.h"
#include "capi/ContainerHandle.h"
#include "keys/KeyId.h"

namespace tamrel::capi {

// Records a usage failure (a null argument, an index out of range, a call out of order).
int Usage(const char* what);

// The open container of a handle; null when damage found by a run closed it (error set).
container::Container* Live(tamrel_container* h);

// A flow's failure: its error, with the message it showed when the error carries none.
int FlowFailure(const tamrel_container* h, const app::Error& error);

// A new memory file holding a copy of the bytes, at offset 0; -1 (status recorded) on failure.
int MemoryFile(const void* data, std::size_t size);

// A key ID as typed ("+0000002F", or its eight digits alone); nullopt (usage recorded) for
// anything else.
std::optional<keys::KeyIdPattern> TypedKeyId(const char* text);

}  // namespace tamrel::capi
