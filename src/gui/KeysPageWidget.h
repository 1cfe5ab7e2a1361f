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
  KeysPageWidget(keys::KeyRingPage& page, sign::VerifyCommand& verify, std::function<void()> closeOpenContainer,
                 QWidget* parent = nullptr);

  RadioGroup* SignatureGroup() const { return m_signature; }

  void Refresh();

 public slots:
  void KeyRingOpenBtnClick();
  void KeyRingCloseBtnClick();
  void KeyRingDefaultBtnClick();
  void KeyRingNewBtnClick();
  void KeyFromEditorBtnClick();
  void KeyToEditorBtnClick();
  void KeyDeleteBtnClick();
  void KeyListBoxClick();
  void KeyVerifyBtnClick();

 private:
  keys::KeyRingPage& m_page;
  sign::VerifyCommand& m_verify;
  std::function<void()> m_closeOpenContainer;
  QLabel* m_label;
  QListWidget* m_list;
  QPushButton* m_open;
  QPushButton* m_close;
  QPushButton* m_default;
  QPushButton* m_new;
  QPushButton* m_import;
  QPushButton* m_export;
  QPushButton* m_delete;
  QPushButton* m_verifyBtn;
  RadioGroup* m_signature;
  bool m_drawing = false;
};

}  // namespace tamrel::gui
