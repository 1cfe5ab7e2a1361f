// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding MS-DOS packed dates.
#include "app/DosDate.h"

#include "app/DateText.h"

namespace tamrel::app {

std::optional<DosDateTime> DecodeDosDate(std::uint32_t packed) {
  DosDateTime t;
  // Seconds are stored halved, so the 5 bits give 0..62 in steps of two; a field of 30 or 31 (60
  // or 62 seconds) is rejected below.
  t.second = static_cast<int>(packed & 0x1Fu) * 2;
  t.minute = static_cast<int>((packed >> 5) & 0x3Fu);
  t.hour = static_cast<int>((packed >> 11) & 0x1Fu);
  t.day = static_cast<int>((packed >> 16) & 0x1Fu);
  t.month = static_cast<int>((packed >> 21) & 0x0Fu);
  // Seven bits of years cover 1980 through 2107.
  t.year = 1980 + static_cast<int>(packed >> 25);
  // A day or month field of 0, or a day past the month's end such as day 30 in month 2, fails
  // IsCalendarDate.
  if (!IsCalendarDate(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

std::optional<std::time_t> DosLocalTime(std::uint32_t packed) {
  const std::optional<DosDateTime> t = DecodeDosDate(packed);
  if (!t) return std::nullopt;
  std::tm local{};
  local.tm_sec = t->second;
  local.tm_min = t->minute;
  local.tm_hour = t->hour;
  local.tm_mday = t->day;
  local.tm_mon = t->month - 1;
  local.tm_year = t->year - 1900;
  // -1 lets mktime decide from the local rules whether daylight saving applies on that date.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  // mktime returns -1 when the local time cannot be represented.
  if (when == static_cast<std::time_t>(-1)) return std::nullopt;
  return when;
}

}  // namespace tamrel::app
