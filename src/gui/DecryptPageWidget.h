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
  DecryptPageWidget(container::DecryptPage& page, QWidget* parent = nullptr);

  RadioGroup* SourceGroup() const { return m_sourceGB; }
  RadioGroup* TargetGroup() const { return m_targetGB; }

  // Redraws everything from the page's state.
  void Refresh();

 public slots:
  void DecryptOpenBtnClick();
  void DecryptSelectBtnClick();
  void DecryptDecryptBtnClick();
  void DecryptCloseBtnClick();
  void DecryptListBoxClick();

 signals:
  void MainConfigBtnClick();

 private:
  container::DecryptPage& m_page;
  QLabel* m_label;
  QListWidget* m_list;
  RadioGroup* m_sourceGB;
  RadioGroup* m_targetGB;
  QLabel* m_info[4];
  QPushButton* m_open;
  QPushButton* m_selectAll;
  QPushButton* m_decrypt;
  QPushButton* m_close;
  QPushButton* m_config;
  bool m_drawing = false;
};

}  // namespace tamrel::gui
