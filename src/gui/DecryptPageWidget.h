// SPDX-License-Identifier: GPL-3.0-or-later
// The "Decrypt" page: draws the Decrypt page's state (file list, labels, buttons) and forwards
// its buttons and list clicks to the page's flows.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "container/DecryptFlow.h"
#include "gui/RadioGroup.h"

namespace tamrel::gui {

class DecryptPageWidget : public QWidget {
  Q_OBJECT

 public:
  DecryptPageWidget(container::DecryptFlow& flow, QWidget* parent = nullptr);

  RadioGroup* SourceGroup() const { return m_sourceGroup; }
  RadioGroup* TargetGroup() const { return m_targetGroup; }

  // Redraws everything from the page's state.
  void Refresh();

 public slots:
  void onOpenClicked();
  void onSelectAllClicked();
  void onDecryptClicked();
  void onCloseClicked();
  void onSelectionChanged();

 signals:
  void configureRequested();

 private:
  container::DecryptFlow& m_flow;
  QLabel* m_label;
  QListWidget* m_list;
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
