// SPDX-License-Identifier: GPL-3.0-or-later
// The "Decrypt" page: draws the Decrypt page's state (file list, labels, buttons) and forwards
// its buttons and the file table's selection to the page's flows. Double-clicking a file
// decrypts it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "container/DecryptFlow.h"
#include "gui/RadioGroup.h"
#include "gui/RowTable.h"

namespace tamrel::gui {

class FileTableModel;

class DecryptPageWidget : public QWidget {
  Q_OBJECT

 public:
  DecryptPageWidget(container::DecryptFlow& flow, QWidget* parent = nullptr);

  RadioGroup* SourceGroup() const { return m_sourceGroup; }
  RadioGroup* TargetGroup() const { return m_targetGroup; }
  RowTable* FileTable() const { return m_list; }

  // Redraws everything from the page's state.
  void Refresh();

 public slots:
  void onOpenClicked();
  void onSelectAllClicked();
  void onDecryptClicked();
  void onCloseClicked();
  void onSelectionChanged();
  void onRowActivated();

 signals:
  void configureRequested();
  // The page's state changed (opened, closed, selection, decrypted).
  void changed();

 private:
  container::DecryptFlow& m_flow;
  QLabel* m_label;
  FileTableModel* m_files;
  RowTable* m_list;
  RadioGroup* m_sourceGroup;
  RadioGroup* m_targetGroup;
  QLabel* m_info[4];
  QPushButton* m_openButton;
  QPushButton* m_selectAllButton;
  QPushButton* m_decryptButton;
  QPushButton* m_closeButton;
  QPushButton* m_configureButton;
  bool m_drawing = false;
};

}  // namespace tamrel::gui
