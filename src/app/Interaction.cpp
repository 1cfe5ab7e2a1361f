// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the implementations of the interaction interface.
#include "app/Interaction.h"

namespace tamrel::app {

std::string CountText(long long count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace tamrel::app
