// SPDX-License-Identifier: GPL-3.0-or-later
// The Decrypt page's file table.
#include "gui/FileTableModel.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <limits>
#include <optional>

#include "app/DosDate.h"
#include "gui/LocaleText.h"
#include "gui/UntrustedText.h"

namespace tamrel::gui {

namespace {

// A file's packed MS-DOS date as a local date and time; invalid when it names no real moment.
QDateTime FromDosDate(std::uint32_t packed) {
  const std::optional<app::DosDateTime> moment = app::DecodeDosDate(packed);
  if (!moment) return {};
  // The date and time are combined as local time, matching how the packed value is treated above.
  return {QDate(moment->year, moment->month, moment->day), QTime(moment->hour, moment->minute, moment->second)};
}

}  // namespace

// One row per file, up to the shorter of the file list and `lines`; a null container gives an
// empty table. The model is reset only when the rows' line texts differ, so a repeat call with the
// same lines leaves the view's selection and scroll position in place.
void FileTableModel::Show(const container::Container* open, const std::vector<std::string>& lines) {
  std::vector<Row> rows;
  if (open) {
    for (std::size_t i = 0; i < open->files.size() && i < lines.size(); ++i) {
      const container::LocalHeader& h = open->files[i].header;
      Row row;
      row.name = ShownName(h.Name());
      row.size = h.fileSize;
      row.packed = h.storedSize;
      // Whole percent saved, computed in qint64 so it can go negative: 200 bytes stored as 50
      // gives (200-50)*100/200 = 75, stored as 250 gives -25; an empty file gives 0 rather than
      // dividing by zero.
      row.ratio = h.fileSize == 0 ? 0 : (static_cast<qint64>(h.fileSize) - h.storedSize) * 100 / h.fileSize;
      row.date = FromDosDate(h.fileDate);
      row.crc = h.crc;
      row.line = lines[i];
      rows.push_back(std::move(row));
    }
  }
  bool same = rows.size() == m_rows.size();
  // Only the line texts are compared: equal lines in equal number count as unchanged.
  for (std::size_t i = 0; same && i < rows.size(); ++i) same = rows[i].line == m_rows[i].line;
  if (same) return;
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

// A flat table: no index has children.
int FileTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FileTableModel::data(const QModelIndex& index, int role) const {
  // Rejects indexes past the current rows, which a view may still hold after a reset.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = m_rows[static_cast<std::size_t>(index.row())];
  const QLocale locale;
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case Name:
          return row.name;
        case Size:
          return locale.toString(row.size);
        case Packed:
          return locale.toString(row.packed);
        case Ratio:
          return locale.toString(row.ratio) + QLatin1Char('%');
        case Date:
          return LocalDateTime(row.date);
        case Crc:
          // Eight upper-case hex digits, zero-padded: 0x1a2b shows as 00001A2B.
          return QStringLiteral("%1").arg(row.crc, 8, 16, QLatin1Char('0')).toUpper();
      }
      break;
    // Raw values for sorting, so numbers sort numerically rather than as locale text and names
    // sort without regard to case.
    case kSortRole:
      switch (index.column()) {
        case Name:
          return row.name.toCaseFolded();
        case Size:
          return row.size;
        case Packed:
          return row.packed;
        case Ratio:
          return row.ratio;
        case Date:
          // A file with no valid date sorts before every real date when ascending.
          return row.date.isValid() ? row.date.toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        case Crc:
          return static_cast<qulonglong>(row.crc);
      }
      break;
    case Qt::ToolTipRole:
      if (index.column() == Name) return row.name;
      break;
    case Qt::TextAlignmentRole:
      // Every column except the name is right-aligned; the name keeps the default alignment.
      if (index.column() != Name) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      break;
    default:
      break;
  }
  return {};
}

// Only the top header has titles, and its alignment matches the cells below it.
QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole && section != Name) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (section) {
    case Name:
      return tr("Name");
    case Size:
      return tr("Size");
    case Packed:
      return tr("Packed");
    case Ratio:
      return tr("Ratio");
    case Date:
      return tr("Date");
    case Crc:
      return tr("CRC-32");
  }
  return {};
}

}  // namespace tamrel::gui
