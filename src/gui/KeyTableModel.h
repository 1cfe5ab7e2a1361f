// SPDX-License-Identifier: GPL-3.0-or-later
// The Keys page's key table: one row per record of the current key ring, in file order, with
// its key ID, user ID, size, expiry (expired keys marked) and the default key's marker. Each
// row keeps the classic display line, which copying a row gives.
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <string>
#include <vector>

#include "keys/PubKeyRecord.h"

namespace tamrel::gui {

class KeyTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { KeyId, UserId, Size, Expires, Default, ColumnCount };
  static constexpr int kSortRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  // Shows these records; `defaultRow` is the default key's row, -1 for none.
  void Show(const std::vector<keys::TPubKeyRecord>& records, const std::vector<std::string>& lines, int defaultRow,
            const keys::CivilDate& today);
  const std::string& Line(int row) const { return m_rows[static_cast<std::size_t>(row)].line; }
  bool Expired(int row) const { return m_rows[static_cast<std::size_t>(row)].expired; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Row {
    QString keyId;
    QString userId;
    int bits = 0;
    QDate expires;
    bool expired = false;
    bool isDefault = false;
    std::string line;
  };
  std::vector<Row> m_rows;
};

}  // namespace tamrel::gui
