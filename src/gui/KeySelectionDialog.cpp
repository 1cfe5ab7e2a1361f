// SPDX-License-Identifier: GPL-3.0-or-later
// The public key selection dialog's window.
#include "gui/KeySelectionDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/DialogFrame.h"
#include "gui/GuiInteraction.h"
#include "keys/KeySelectionRequest.h"

namespace tamrel::gui {

TPubKeySelect::TPubKeySelect(QWidget* parent) : FramedDialog(parent) {
  setObjectName(QStringLiteral("PubKeySelect"));

  m_label1 = new QLabel(QString::fromLatin1(keys::PubKeySelect::kNoKeyRing), this);
  m_label1->setObjectName(QStringLiteral("Label1"));
  MakeBold(*m_label1);
  m_label1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_keyRingCB = new QComboBox(this);
  m_keyRingCB->setObjectName(QStringLiteral("KeyRingCB"));
  m_keyRingCB->setEditable(false);
  MakeBold(*m_keyRingCB);
  m_bitBtn1 = new QPushButton(QStringLiteral("Key Ring"), this);
  m_bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  m_bitBtn1->setAutoDefault(false);
  m_bitBtn2 = new QPushButton(QStringLiteral("OK"), this);
  m_bitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  m_bitBtn2->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_bitBtn1);
  buttons->addWidget(m_bitBtn2);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label1);
  layout->addWidget(m_keyRingCB);
  layout->addStretch();
  layout->addLayout(buttons);
  setFixedSize(548, 143);

  connect(m_keyRingCB, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_logic) m_logic->ItemIndex = index;
  });
  connect(m_bitBtn1, &QPushButton::clicked, this, [this] {
    if (!m_logic) return;
    m_logic->BitBtn1Click();
    Redraw();
  });
  connect(m_bitBtn2, &QPushButton::clicked, this, &TPubKeySelect::BitBtn2Click);
}

void TPubKeySelect::Run(keys::PubKeySelect& logic) {
  m_logic = &logic;
  setWindowTitle(ToQt(logic.Caption));
  logic.FormShow();
  Redraw();
  if (logic.FocusOnOk)
    m_bitBtn2->setFocus();
  else
    m_bitBtn1->setFocus();
  exec();
  m_logic = nullptr;
}

void TPubKeySelect::reject() {
  if (m_logic)
    BitBtn2Click();
  else
    QDialog::reject();
}

void TPubKeySelect::Redraw() {
  const QSignalBlocker blocker(m_keyRingCB);
  m_label1->setText(ToQt(m_logic->Label));
  m_keyRingCB->clear();
  for (const std::string& line : m_logic->Lines) m_keyRingCB->addItem(ToQt(line));
  const int index = m_logic->ItemIndex;
  m_keyRingCB->setCurrentIndex(index >= 0 && index < m_keyRingCB->count() ? index : -1);
}

void TPubKeySelect::BitBtn2Click() {
  if (!m_logic) return;
  m_logic->ItemIndex = m_keyRingCB->currentIndex();
  m_logic->BitBtn2Click();
  accept();
}

}  // namespace tamrel::gui
