// SPDX-License-Identifier: GPL-3.0-or-later
// Rounding progress to whole percentages.
#include "app/Percent.h"

namespace tamrel::app {

// The 128-bit product keeps part * 100 exact for any 64-bit part.
int RoundedPercent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 100;
  __extension__ typedef unsigned __int128 Wide;
  const Wide scaled = static_cast<Wide>(part) * 100u;
  Wide quotient = scaled / whole;
  const Wide twiceRemainder = (scaled % whole) * 2u;
  // Ties go to even: 300/8 is 37 remainder 4, doubled 8 equals whole, 37 odd, so 38.
  if (twiceRemainder > whole || (twiceRemainder == whole && (quotient & 1u) != 0)) ++quotient;
  return static_cast<int>(quotient);
}

}  // namespace tamrel::app
