// SPDX-License-Identifier: GPL-3.0-or-later
// A sortable, multi-select table over a model whose rows stand for the lines of a page's list
// (files or keys, in their order). The page reads and sets the selection as flags per source
// row, whatever the sorting; copying gives the rows' classic display lines.
#pragma once

#include <QTableView>
#include <functional>
#include <string>
#include <vector>

class QAbstractItemModel;
class QSortFilterProxyModel;

namespace tamrel::gui {

class RowTable : public QTableView {
  Q_OBJECT

 public:
  // `line` gives the classic display line of a source row.
  RowTable(QAbstractItemModel* model, int sortRole, std::function<std::string(int)> line, QWidget* parent = nullptr);

  // One flag per source row.
  std::vector<bool> SelectedRows() const;
  void SelectRows(const std::vector<bool>& selected);
  // The selected rows' display lines, in the order shown, one per line.
  QString SelectedLines() const;
  // Every row's display line, in the order shown.
  QStringList ShownLines() const;
  // Copies the selected rows' display lines to the clipboard.
  void CopyRows() const;
  // Index of the source row at a view position.
  int SourceRow(const QModelIndex& viewIndex) const;
  // The column that takes the room the others leave (the names): the others are as wide as
  // their contents and headers, and it is never narrower than a readable name, so a narrow
  // window scrolls sideways rather than squeezing the names to nothing.
  void SetStretchColumn(int column);

 signals:
  // The user changed the selection (not emitted while SelectRows draws it).
  void RowSelectionChanged();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FitColumns();

  QSortFilterProxyModel* m_proxy;
  int m_stretchColumn = -1;
  bool m_fitting = false;
  std::function<std::string(int)> m_line;
  bool m_drawing = false;
};

}  // namespace tamrel::gui
