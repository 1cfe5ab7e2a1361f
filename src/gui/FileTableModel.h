// SPDX-License-Identifier: GPL-3.0-or-later
// The Decrypt page's file table: one row per listed file of the open container, in container
// order, with its name, size, packed size, ratio, date and CRC-32. Each row keeps the classic
// display line, which copying a row gives.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <string>
#include <vector>

#include "container/Container.h"

namespace tamrel::gui {

class FileTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Name, Size, Packed, Ratio, Date, Crc, ColumnCount };
  // The role that sorts: numbers as numbers, dates as dates, names without case.
  static constexpr int kSortRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  // Shows these files (none when the container is null); a no-op when nothing changed.
  void Show(const container::Container* open, const std::vector<std::string>& lines);
  // The classic display line of a row.
  const std::string& Line(int row) const { return m_rows[static_cast<std::size_t>(row)].line; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Row {
    QString name;
    qint64 size = 0;
    qint64 packed = 0;
    qint64 ratio = 0;
    QDateTime date;
    std::uint32_t crc = 0;
    std::string line;
  };
  std::vector<Row> m_rows;
};

}  // namespace tamrel::gui
