// SPDX-License-Identifier: GPL-3.0-or-later
// The "Keys" page: draws the key ring page's state (label, key table, buttons) and forwards
// its buttons and the table's selection to the page's flows; its Verify button runs the Verify command.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/Settings.h"
#include "gui/RadioGroup.h"
#include "gui/RowTable.h"
#include "keys/KeyRingFlow.h"
#include "sign/VerifyFlow.h"

namespace tamrel::gui {

class KeyTableModel;

class KeysPageWidget : public QWidget {
  Q_OBJECT

 public:
  // settings: where the default key is named, for its marker.
  KeysPageWidget(keys::KeyRingFlow& flow, sign::VerifyFlow& verify, const app::SettingsState& settings,
                 QWidget* parent = nullptr);

  RadioGroup* SignatureGroup() const { return m_signatureGroup; }
  RowTable* KeyTable() const { return m_list; }

  void Refresh();

 public slots:
  void onOpenClicked();
  void onCloseClicked();
  void onDefaultClicked();
  void onNewClicked();
  void onImportClicked();
  void onExportClicked();
  void onDeleteClicked();
  void onSelectionChanged();
  void onVerifyClicked();

 signals:
  // The page's state changed (key ring opened or closed, keys, selection).
  void changed();

 private:
  int DefaultRow() const;

  keys::KeyRingFlow& m_flow;
  sign::VerifyFlow& m_verifyFlow;
  const app::SettingsState& m_settings;
  QLabel* m_label;
  KeyTableModel* m_keys;
  RowTable* m_list;
  QPushButton* m_openButton;
  QPushButton* m_closeButton;
  QPushButton* m_defaultButton;
  QPushButton* m_newButton;
  QPushButton* m_importButton;
  QPushButton* m_exportButton;
  QPushButton* m_deleteButton;
  QPushButton* m_verifyButton;
  RadioGroup* m_signatureGroup;
  bool m_drawing = false;
};

}  // namespace tamrel::gui
