// SPDX-License-Identifier: GPL-3.0-or-later
// Dates and times in the user's locale, always with a four-digit year.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tamrel::gui {

QString LocalDate(const QDate& date);
QString LocalDateTime(const QDateTime& when);

}  // namespace tamrel::gui
