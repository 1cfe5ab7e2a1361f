// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar dates and their text.
#include "app/DateText.h"

#include <array>
#include <string_view>

namespace tamrel::app {

namespace {
// Indexed by month - 1 and read only for months 1..12.
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

bool IsCalendarDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // Gregorian rule: 1900 is divisible by 100 but not by 400, so it is not a leap year; 2000 is a
  // leap year.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February gains a day only in a leap year, so 29 February 2024 passes and 29 February 2023
  // fails.
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string DateText(int year, int month, int day) {
  // For example, (2001, 3, 9) gives "Mar-9-2001".
  std::string text(month >= 1 && month <= 12 ? kMonthNames[month - 1] : "???");
  text += '-';
  text += std::to_string(day);
  text += '-';
  text += std::to_string(year);
  return text;
}

}  // namespace tamrel::app
