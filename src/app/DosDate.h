// SPDX-License-Identifier: GPL-3.0-or-later
// The MS-DOS packed date and time (local time) that containers store for each file: bits 0-4
// seconds / 2, 5-10 minutes, 11-15 hours, 16-20 day, 21-24 month, 25-31 years since 1980.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace tamrel::app {

struct DosDateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The fields of a packed date, or nullopt when they name no real moment (a month 13, a 30
// February, an hour 25, ...).
std::optional<DosDateTime> DecodeDosDate(std::uint32_t packed);
// The moment a packed date names in local time, as outputs are dated; nullopt for no real date.
std::optional<std::time_t> DosLocalTime(std::uint32_t packed);

}  // namespace tamrel::app
