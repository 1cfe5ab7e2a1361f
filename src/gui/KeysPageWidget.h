// SPDX-License-Identifier: GPL-3.0-or-later
// The "Keys" page: draws the key ring page's state (label, key list, buttons) and forwards its
// buttons and list clicks to the page's flows; its Verify button runs the Verify command.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "gui/RadioGroup.h"
#include "keys/KeyRingFlow.h"
#include "sign/VerifyFlow.h"

namespace tamrel::gui {

class KeysPageWidget : public QWidget {
  Q_OBJECT

 public:
  // closeOpenContainer: closes the Decrypt page's TMR file when one is open (Verify does it first).
  KeysPageWidget(keys::KeyRingFlow& flow, sign::VerifyFlow& verify, std::function<void()> closeOpenContainer,
                 QWidget* parent = nullptr);

  RadioGroup* SignatureGroup() const { return m_signatureGroup; }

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

 private:
  keys::KeyRingFlow& m_flow;
  sign::VerifyFlow& m_verifyFlow;
  std::function<void()> m_closeOpenContainer;
  QLabel* m_label;
  QListWidget* m_list;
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
