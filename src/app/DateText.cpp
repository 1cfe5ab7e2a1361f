// SPDX-License-Identifier: GPL-3.0-or-later
// The date text used by key text blocks and the expiry warning.
#include "app/DateText.h"

#include <array>
#include <string_view>

namespace tamrel::app {

namespace {
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string DateText(int year, int month, int day) {
  std::string text(month >= 1 && month <= 12 ? kMonthNames[month - 1] : "???");
  text += '-';
  text += std::to_string(day);
  text += '-';
  text += std::to_string(year);
  return text;
}

}  // namespace tamrel::app
