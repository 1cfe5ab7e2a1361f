// SPDX-License-Identifier: GPL-3.0-or-later
// The whole percentage the progress meters show.
#pragma once

#include <cstdint>

namespace tamrel::app {

// part / whole * 100 rounded to the nearest whole number, ties to even, exact for any 64-bit
// sizes; a whole of 0 counts as done (100).
int RoundedPercent(std::uint64_t part, std::uint64_t whole);

}  // namespace tamrel::app
