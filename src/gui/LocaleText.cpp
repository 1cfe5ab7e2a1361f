// SPDX-License-Identifier: GPL-3.0-or-later
// Locale dates with whole years.
#include "gui/LocaleText.h"

#include <QLocale>

namespace tamrel::gui {

namespace {

// Short formats of many locales have two-digit years; the year is always shown whole.
QString WholeYear(QString format) {
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

}  // namespace

QString LocalDate(const QDate& date) {
  if (!date.isValid()) return {};
  const QLocale locale;
  return locale.toString(date, WholeYear(locale.dateFormat(QLocale::ShortFormat)));
}

QString LocalDateTime(const QDateTime& when) {
  if (!when.isValid()) return {};
  const QLocale locale;
  return locale.toString(when, WholeYear(locale.dateTimeFormat(QLocale::ShortFormat)));
}

}  // namespace tamrel::gui
