// SPDX-License-Identifier: GPL-3.0-or-later
// Inflate: turns a file's deciphered stored data into the file's bytes, by its compression
// method: 0 copies the stored data as it is, 1 decodes it as LZSS.
#pragma once

#include <cstdint>

#include "container/DataStage.h"

namespace tamrel::container {

bool IsKnownMethod(std::uint8_t method);

// Runs until the source gives no more. method must be known.
void Inflate(std::uint8_t method, PieceSource& in, PlainSink& out);

}  // namespace tamrel::container
