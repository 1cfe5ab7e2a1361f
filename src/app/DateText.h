// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar dates: the check every stored date goes through, and the date text used by key text
// blocks and the expiry warning: "Mar-9-2001".
#pragma once

#include <string>

namespace tamrel::app {

// A day of the Gregorian calendar (leap years included); any year is accepted.
bool IsCalendarDate(int year, int month, int day);

// Month abbreviation, "-", day without leading zero, "-", year. A month outside 1..12
// (a damaged key record) is shown as "???" rather than read out of the table.
std::string DateText(int year, int month, int day);

}  // namespace tamrel::app
