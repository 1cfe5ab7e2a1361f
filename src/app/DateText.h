// SPDX-License-Identifier: GPL-3.0-or-later
// The date text used by key text blocks and the expiry warning: "Mar-9-2001".
#pragma once

#include <string>

namespace tamrel::app {

// Month abbreviation, "-", day without leading zero, "-", year. A month outside 1..12
// (a damaged key record) is shown as "???" rather than read out of the table.
std::string DateText(int year, int month, int day);

}  // namespace tamrel::app
