// SPDX-License-Identifier: GPL-3.0-or-later
// The Keys page's key table.
#include "gui/KeyTableModel.h"

#include <limits>

#include "gui/Icons.h"
#include "gui/LocaleText.h"
#include "gui/UntrustedText.h"

namespace tamrel::gui {

namespace {

// The record's size code becomes bits: codes 0, 1 and 2 give 512, 1024 and 1536. Any other code
// gives 0, which data shows as "unknown" and which sorts below every real size.
int BitsOf(std::uint8_t keySize) {
  switch (keySize) {
    case 0:
      return 512;
    case 1:
      return 1024;
    case 2:
      return 1536;
    default:
      return 0;
  }
}

}  // namespace

void KeyTableModel::Show(const std::vector<keys::TPubKeyRecord>& records, const std::vector<std::string>& lines,
                         int defaultRow, const keys::CivilDate& today) {
  std::vector<Row> rows;
  // The loop stops at the shorter of the two lists, so a record without a display line gets no
  // row.
  for (std::size_t i = 0; i < records.size() && i < lines.size(); ++i) {
    const keys::TPubKeyRecord& record = records[i];
    Row row;
    row.keyId = QString::fromLatin1(keys::KeyIdString(record).c_str());
    row.userId = ShownName(record.UserName());
    row.bits = BitsOf(record.KeySize());
    // An impossible date, such as month 0 or 13, gives an invalid QDate. It is shown as "no valid
    // date" and sorted before every valid one.
    row.expires = QDate(record.ExpYear(), record.ExpMonth(), record.ExpDay());
    row.expired = keys::IsExpired(record, today);
    row.isDefault = static_cast<int>(i) == defaultRow;
    row.line = lines[i];
    rows.push_back(std::move(row));
  }
  // Only the line, the default flag and the expiry are compared, and expiry is included because it
  // depends on today. When all three match for every row, no reset is signalled, so attached views
  // keep their selection and scrolling.
  bool same = rows.size() == m_rows.size();
  for (std::size_t i = 0; same && i < rows.size(); ++i)
    same = rows[i].line == m_rows[i].line && rows[i].isDefault == m_rows[i].isDefault &&
           rows[i].expired == m_rows[i].expired;
  if (same) return;
  // The reset brackets the swap, so views drop their old rows before m_rows changes.
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

int KeyTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int KeyTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant KeyTableModel::data(const QModelIndex& index, int role) const {
  // Indexes past the last row give an empty value instead of reading beyond m_rows.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case KeyId:
          return row.keyId;
        case UserId:
          return row.userId;
        case Size:
          return row.bits ? tr("%1 bits").arg(row.bits) : tr("unknown");
        case Expires: {
          const QString date = row.expires.isValid() ? LocalDate(row.expires) : tr("no valid date");
          return row.expired ? tr("%1 (expired)").arg(date) : date;
        }
        case Default:
          return row.isDefault ? tr("Default") : QString();
      }
      break;
    case kSortRole:
      switch (index.column()) {
        case KeyId:
          return row.keyId;
        case UserId:
          // User IDs sort case-folded, so names differing only in case sort together.
          return row.userId.toCaseFolded();
        case Size:
          return row.bits;
        case Expires:
          // Invalid dates sort as the lowest qint64, before every Julian day in ascending order.
          return row.expires.isValid() ? row.expires.toJulianDay() : std::numeric_limits<qint64>::min();
        case Default:
          return row.isDefault ? 1 : 0;
      }
      break;
    case Qt::DecorationRole:
      if (index.column() == Expires && row.expired) return BundledIcon("expired");
      if (index.column() == Default && row.isDefault) return BundledIcon("default-key");
      break;
    case Qt::ToolTipRole:
      if (index.column() == UserId) return row.userId;
      if (index.column() == Expires && row.expired) return tr("This key has expired.");
      break;
    case Qt::TextAlignmentRole:
      // Size is right-aligned in its cells, as it is in its header below.
      if (index.column() == Size) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      break;
    default:
      break;
  }
  return {};
}

QVariant KeyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  // The header's alignment is answered before the DisplayRole filter, which would otherwise return
  // nothing for it.
  if (role == Qt::TextAlignmentRole && section == Size) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (section) {
    case KeyId:
      return tr("Key ID");
    case UserId:
      return tr("User ID");
    case Size:
      return tr("Size");
    case Expires:
      return tr("Expires");
    case Default:
      return tr("Default");
  }
  return {};
}

}  // namespace tamrel::gui
