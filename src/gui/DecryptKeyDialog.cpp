// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt key dialog's window.
#include "gui/DecryptKeyDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "container/DecryptKeyRequest.h"
#include "gui/DialogFrame.h"
#include "gui/GuiInteraction.h"
#include "gui/PasswordDialog.h"

namespace tamrel::gui {

namespace {

QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QComboBox* DropDownList(const char* name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(false);
  return combo;
}

}  // namespace

QPushButton* TPW3Form::Button(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Which Decrypt button answers Enter follows the focus groups, not the focused button.
  button->setAutoDefault(false);
  return button;
}

TPW3Form::TPW3Form(QWidget* parent) : FramedDialog(parent) {
  setObjectName(QStringLiteral("PW3Form"));
  setWindowTitle(QStringLiteral("Decrypt"));

  auto* keyGroup = new QGroupBox(QStringLiteral("Your Public Key"), this);
  keyGroup->setObjectName(QStringLiteral("PubKeyGroup"));
  auto* label3 = NamedLabel("Label3", QStringLiteral("Select your public key"), keyGroup);
  m_pubKeyCB = DropDownList("PubKeyCB", keyGroup);
  label3->setBuddy(m_pubKeyCB);
  m_panel1 = NamedLabel("Panel1", QString(), keyGroup);
  m_krBtn = Button("KRBtn", QStringLiteral("Key Ring"), keyGroup);
  auto* label2 = NamedLabel("Label2", QStringLiteral("Password (case sensitive)"), keyGroup);
  m_password = new QLineEdit(keyGroup);
  m_password->setObjectName(QStringLiteral("Password"));
  UseAsteriskMask(*m_password);
  label2->setBuddy(m_password);
  m_checkBox1 = new QCheckBox(QStringLiteral("Echo asterisks"), keyGroup);
  m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
  m_checkBox1->setChecked(true);
  m_cancelBtn = Button("CancelBtn", QStringLiteral("Cancel"), keyGroup);
  auto* keyLayout = new QGridLayout(keyGroup);
  keyLayout->addWidget(label3, 0, 0, 1, 3);
  keyLayout->addWidget(m_pubKeyCB, 1, 0, 1, 3);
  keyLayout->addWidget(m_panel1, 2, 0, 1, 2);
  keyLayout->addWidget(m_krBtn, 2, 2);
  keyLayout->addWidget(label2, 3, 0, 1, 3);
  keyLayout->addWidget(m_password, 4, 0, 1, 3);
  keyLayout->addWidget(m_checkBox1, 5, 0, 1, 2);
  keyLayout->addWidget(m_cancelBtn, 5, 2);
  keyLayout->setColumnStretch(0, 1);

  m_recipientGroup = new QGroupBox(QStringLiteral("Recipient Decryption"), this);
  m_recipientGroup->setObjectName(QStringLiteral("RecipientGroup"));
  m_rLabel = NamedLabel("RLabel", QStringLiteral("Recipients:"), m_recipientGroup);
  m_keyIDCB = DropDownList("KeyIDCB", m_recipientGroup);
  auto* label1 = NamedLabel("Label1", QStringLiteral("Match ID to public key"), m_recipientGroup);
  m_decrypt1Btn = Button("Decrypt1Btn", QStringLiteral("Decrypt"), m_recipientGroup);
  auto* recipientLayout = new QVBoxLayout(m_recipientGroup);
  for (QWidget* w : {static_cast<QWidget*>(m_rLabel), static_cast<QWidget*>(m_keyIDCB), static_cast<QWidget*>(label1),
                     static_cast<QWidget*>(m_decrypt1Btn)})
    recipientLayout->addWidget(w);

  m_trusteeGroup = new QGroupBox(QStringLiteral("Trustee Decryption"), this);
  m_trusteeGroup->setObjectName(QStringLiteral("TrusteeGroup"));
  m_trLabel = NamedLabel("TrLabel", QStringLiteral("Trustees:"), m_trusteeGroup);
  m_trustIDCB = DropDownList("TrustIDCB", m_trusteeGroup);
  auto* label4 = NamedLabel("Label4", QStringLiteral("Match ID to public key"), m_trusteeGroup);
  m_decrypt2Btn = Button("Decrypt2Btn", QStringLiteral("Decrypt"), m_trusteeGroup);
  auto* trusteeLayout = new QVBoxLayout(m_trusteeGroup);
  for (QWidget* w : {static_cast<QWidget*>(m_trLabel), static_cast<QWidget*>(m_trustIDCB),
                     static_cast<QWidget*>(label4), static_cast<QWidget*>(m_decrypt2Btn)})
    trusteeLayout->addWidget(w);

  auto* entries = new QHBoxLayout;
  entries->addWidget(m_recipientGroup);
  entries->addWidget(m_trusteeGroup);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(keyGroup);
  layout->addLayout(entries);
  resize(440, 350);

  // The controls only act while Run lasts; nothing reaches them otherwise.
  connect(m_krBtn, &QPushButton::clicked, this, [this] {
    if (!m_dialog) return;
    m_dialog->KRBtnClick();
    Refresh();
  });
  connect(m_pubKeyCB, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_dialog) m_dialog->PubKeyCB.ItemIndex = index;
  });
  connect(m_keyIDCB, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_dialog) m_dialog->KeyIDCB.ItemIndex = index;
  });
  connect(m_trustIDCB, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_dialog) m_dialog->TrustIDCB.ItemIndex = index;
  });
  connect(m_checkBox1, &QCheckBox::toggled, this, [this](bool checked) {
    if (!m_dialog) return;
    m_dialog->CheckBox1 = checked;
    m_dialog->CheckBox1Click();
    Refresh();
  });
  connect(m_decrypt1Btn, &QPushButton::clicked, this, [this] { DecryptBtnClick(false); });
  connect(m_decrypt2Btn, &QPushButton::clicked, this, [this] { DecryptBtnClick(true); });
  connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TPW3Form::FocusChanged);
}

TPW3Form::~TPW3Form() {
  // Destroying the child widgets moves the focus; this object must not hear of it any more.
  disconnect(m_focusWatch);
}

bool TPW3Form::Run(container::DecryptKeyDialog& dialog) {
  m_dialog = &dialog;
  setWindowTitle(ToQt(dialog.Caption));
  dialog.FormShow();
  Refresh();
  m_password->setText(ToQt(dialog.Password.str()));  // FormShow empties it
  if (dialog.PasswordFocused) m_password->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  m_dialog = nullptr;
  return ok;
}

void TPW3Form::done(int result) {
  if (m_dialog) {
    if (result == QDialog::Accepted) {
      // The logic holds the password until recovery takes it; the field shows it was taken.
      m_password->setText(QString::fromLatin1(container::DecryptKeyDialog::kPasswordTaken));
    } else {
      m_password->clear();
      m_dialog->Password.Wipe();
    }
  }
  QDialog::done(result);
}

void TPW3Form::DrawList(QComboBox& combo, const std::vector<std::string>& items, int itemIndex) {
  const QSignalBlocker blocker(combo);
  QStringList lines;
  for (const std::string& item : items) lines << ToQt(item);
  QStringList shown;
  for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
  if (shown != lines) {
    combo.clear();
    combo.addItems(lines);
  }
  combo.setCurrentIndex(itemIndex >= 0 && itemIndex < combo.count() ? itemIndex : -1);
}

void TPW3Form::Refresh() {
  if (!m_dialog) return;
  const container::DecryptKeyDialog& d = *m_dialog;
  DrawList(*m_pubKeyCB, d.PubKeyCB.Items, d.PubKeyCB.ItemIndex);
  m_panel1->setText(ToQt(d.Panel1));
  {
    const QSignalBlocker blocker(m_checkBox1);
    m_checkBox1->setChecked(d.CheckBox1);
  }
  m_password->setEchoMode(d.PasswordMasked ? QLineEdit::Password : QLineEdit::Normal);
  m_rLabel->setText(ToQt(d.RLabel));
  DrawList(*m_keyIDCB, d.KeyIDCB.Items, d.KeyIDCB.ItemIndex);
  m_trLabel->setText(ToQt(d.TrLabel));
  DrawList(*m_trustIDCB, d.TrustIDCB.Items, d.TrustIDCB.ItemIndex);
  m_decrypt2Btn->setEnabled(d.Decrypt2Enabled);
  DrawDefaultButton();
}

void TPW3Form::DrawDefaultButton() {
  const container::DecryptKeyDialog& d = *m_dialog;
  // Only one button can answer Enter; with both flags set the focus is in the trustee group.
  m_decrypt1Btn->setDefault(false);
  m_decrypt2Btn->setDefault(false);
  if (d.Decrypt2Default)
    m_decrypt2Btn->setDefault(true);
  else if (d.Decrypt1Default)
    m_decrypt1Btn->setDefault(true);
}

void TPW3Form::FocusChanged(QWidget* /*old*/, QWidget* now) {
  // Only moves inside this dialog count: a message box taking the focus for a moment
  // leaves the groups as they were.
  if (!m_dialog || !now || now->window() != this) return;
  QWidget* old = m_lastFocus;
  m_lastFocus = now;
  const auto within = [](QGroupBox* group, QWidget* w) { return w && group->isAncestorOf(w); };
  if (within(m_recipientGroup, old) && !within(m_recipientGroup, now)) m_dialog->RecipientGroupExit();
  if (within(m_trusteeGroup, old) && !within(m_trusteeGroup, now)) m_dialog->TrusteeGroupExit();
  if (!within(m_recipientGroup, old) && within(m_recipientGroup, now)) m_dialog->RecipientGroupEnter();
  if (!within(m_trusteeGroup, old) && within(m_trusteeGroup, now)) m_dialog->TrusteeGroupEnter();
  DrawDefaultButton();
}

void TPW3Form::DecryptBtnClick(bool trustee) {
  if (!m_dialog) return;
  m_dialog->Password = TakeFieldSecret(*m_password);
  const bool ok = trustee ? m_dialog->Decrypt2BtnClick() : m_dialog->Decrypt1BtnClick();
  if (ok) {
    accept();
    return;
  }
  Refresh();
}

}  // namespace tamrel::gui
