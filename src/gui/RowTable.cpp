// SPDX-License-Identifier: GPL-3.0-or-later
// The pages' sortable tables.
#include "gui/RowTable.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <algorithm>

#include "gui/UntrustedText.h"

namespace tamrel::gui {

namespace {
// The stretch column is never made narrower than this many average characters, unless its own
// contents need less.
constexpr int kReadableNameChars = 24;
}  // namespace

RowTable::RowTable(QAbstractItemModel* model, int sortRole, std::function<std::string(int)> line, QWidget* parent)
    : QTableView(parent), m_proxy(new QSortFilterProxyModel(this)), m_line(std::move(line)) {
  // The table takes ownership of the model by becoming its parent; the proxy only sorts it.
  model->setParent(this);
  m_proxy->setSourceModel(model);
  // Sorting uses this role instead of the shown text, so columns can sort by a value other than
  // their display text.
  m_proxy->setSortRole(sortRole);
  setModel(m_proxy);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setShowGrid(false);
  setWordWrap(false);
  setAlternatingRowColors(true);
  setTextElideMode(Qt::ElideMiddle);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeader()->setStretchLastSection(false);
  // Unsorted until the user picks a column: rows stand in their container or key ring order.
  horizontalHeader()->setSortIndicatorClearable(true);
  // Section -1 marks no column as sorted; because the indicator is clearable, the user can return
  // to the unsorted order.
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  setSortingEnabled(true);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // While SelectRows sets the selection in code, m_drawing holds back the signal, so only the
    // user's changes are reported.
    if (!m_drawing) emit RowSelectionChanged();
  });
  // The columns follow the rows they show.
  connect(m_proxy, &QAbstractItemModel::modelReset, this, &RowTable::FitColumns);
  connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &RowTable::FitColumns);
  connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &RowTable::FitColumns);
  connect(m_proxy, &QAbstractItemModel::dataChanged, this, &RowTable::FitColumns);

  auto* copy = new QAction(tr("&Copy"), this);
  copy->setShortcut(QKeySequence::Copy);
  // WidgetShortcut limits Ctrl+C to the table while it has the focus.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &RowTable::CopyRows);
  addAction(copy);
  // The table's own actions, here Copy, form its context menu.
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Row numbers handed to callers are always the model's, whatever the sort order, so the sort order
// never reaches the flows.
int RowTable::SourceRow(const QModelIndex& viewIndex) const { return m_proxy->mapToSource(viewIndex).row(); }

void RowTable::SetStretchColumn(int column) {
  m_stretchColumn = column;
  // Interactive mode stops Qt from resizing the columns itself, so FitColumns can set their
  // widths; while m_stretchColumn is negative, FitColumns returns at once and ResizeToContents
  // stays in charge.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FitColumns();
}

void RowTable::FitColumns() {
  if (m_stretchColumn < 0 || m_fitting) return;
  // Resizing sections can lead back here through Qt's own signals; m_fitting stops that recursion.
  m_fitting = true;
  QHeaderView* header = horizontalHeader();
  // A column wants the larger of its contents' width and its header text's width.
  const auto wanted = [&](int column) { return std::max(sizeHintForColumn(column), header->sectionSizeHint(column)); };
  int others = 0;
  for (int column = 0; column < m_proxy->columnCount(); ++column) {
    if (column == m_stretchColumn || header->isSectionHidden(column)) continue;
    header->resizeSection(column, wanted(column));
    others += header->sectionSize(column);
  }
  // E.g. with a 600 pixel viewport, 350 for the other columns, 400 wanted and 7 per character:
  // readable is min(400, 168) = 168 and the width max(250, 168) = 250; in a 400 pixel viewport it
  // stays 168 and the table scrolls.
  const int readable = std::min(wanted(m_stretchColumn), fontMetrics().averageCharWidth() * kReadableNameChars);
  header->resizeSection(m_stretchColumn, std::max(viewport()->width() - others, readable));
  m_fitting = false;
}

bool RowTable::viewportEvent(QEvent* event) {
  // Refitting on each viewport resize keeps the stretch column filling the new width.
  if (event->type() == QEvent::Resize) FitColumns();
  return QTableView::viewportEvent(event);
}

std::vector<bool> RowTable::SelectedRows() const {
  // Indexed by source row; the bounds check below ignores any row outside the model.
  std::vector<bool> selected(static_cast<std::size_t>(m_proxy->sourceModel()->rowCount()), false);
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    const int row = SourceRow(index);
    if (row >= 0 && static_cast<std::size_t>(row) < selected.size()) selected[static_cast<std::size_t>(row)] = true;
  }
  return selected;
}

void RowTable::SelectRows(const std::vector<bool>& selected) {
  m_drawing = true;
  QItemSelection selection;
  const QAbstractItemModel* source = m_proxy->sourceModel();
  for (int row = 0; row < source->rowCount(); ++row) {
    // Rows past the end of selected are left unselected.
    if (static_cast<std::size_t>(row) >= selected.size() || !selected[static_cast<std::size_t>(row)]) continue;
    const QModelIndex first = m_proxy->mapFromSource(source->index(row, 0));
    const QModelIndex last = m_proxy->mapFromSource(source->index(row, source->columnCount() - 1));
    selection.select(first, last);
  }
  // Selecting only on a real difference avoids a needless selection change; an empty vector clears
  // any selection.
  if (selection != selectionModel()->selection())
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  m_drawing = false;
}

QString RowTable::SelectedLines() const {
  QModelIndexList rows = selectionModel()->selectedRows();
  // Sorted by view row, so copied lines follow the order shown on screen.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& index : rows) lines << ShownName(m_line(SourceRow(index)));
  return lines.join(QLatin1Char('\n'));
}

QStringList RowTable::ShownLines() const {
  QStringList lines;
  // Every row in view order, whether selected or not.
  for (int row = 0; row < m_proxy->rowCount(); ++row) lines << ShownName(m_line(SourceRow(m_proxy->index(row, 0))));
  return lines;
}

void RowTable::CopyRows() const {
  const QString lines = SelectedLines();
  // With nothing selected, the clipboard keeps its earlier contents.
  if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines);
}

bool RowTable::event(QEvent* event) {
  // Copy and Select All belong to the table while it has the focus, not to the window's menu.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
      // An accepted ShortcutOverride makes Qt deliver the key as a KeyPress to this table; Select
      // All is then done by QTableView's own key handling.
      event->accept();
      return true;
    }
  }
  return QTableView::event(event);
}

void RowTable::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    // Copy is handled here because the override above took the key away from the action's
    // shortcut.
    CopyRows();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace tamrel::gui
