// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialog of a private-key container.
#include "gui/PasswordDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/DialogFrame.h"
#include "gui/GuiInteraction.h"

namespace tamrel::gui {

crypto::SecretString TakeFieldSecret(const QLineEdit& field) {
  QByteArray bytes = field.text().toLatin1();
  crypto::SecretString secret(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  crypto::SecureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
  return secret;
}

void UseAsteriskMask(QLineEdit& field) {
  field.setEchoMode(QLineEdit::Password);
  field.setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
}

TPW2Form::TPW2Form(QWidget* parent) : FramedDialog(parent) {
  setObjectName(QStringLiteral("PW2Form"));
  setWindowTitle(QStringLiteral("Password Dialog"));
  MakeBold(*this);

  auto* groupBox1 = new QGroupBox(QStringLiteral("Password options"), this);
  groupBox1->setObjectName(QStringLiteral("GroupBox1"));
  m_checkBox1 = new QCheckBox(QStringLiteral("Echo asterisks"), groupBox1);
  m_checkBox1->setObjectName(QStringLiteral("CheckBox1"));
  m_checkBox1->setChecked(true);
  m_csLabel = new QLabel(groupBox1);
  m_csLabel->setObjectName(QStringLiteral("CSLabel"));
  auto* groupLayout = new QVBoxLayout(groupBox1);
  groupLayout->addWidget(m_checkBox1);
  groupLayout->addWidget(m_csLabel);

  auto* label1 = new QLabel(QStringLiteral("Enter password:"), this);
  label1->setObjectName(QStringLiteral("Label1"));
  m_password = new QLineEdit(this);
  m_password->setObjectName(QStringLiteral("Password"));
  UseAsteriskMask(*m_password);
  label1->setBuddy(m_password);

  m_okBtn = new QPushButton(QStringLiteral("OK"), this);
  m_okBtn->setObjectName(QStringLiteral("OKBtn"));
  m_okBtn->setDefault(true);
  m_cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_okBtn);
  buttons->addWidget(m_cancelBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(groupBox1);
  layout->addWidget(label1);
  layout->addWidget(m_password);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(236, 193);

  connect(m_checkBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
  connect(m_okBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<crypto::SecretString> TPW2Form::Ask(const container::PasswordRequest& request) {
  setWindowTitle(ToQt(request.caption));
  m_csLabel->setText(ToQt(request.caseLabel));
  FormShow();
  const bool ok = exec() == QDialog::Accepted;
  if (!ok) {
    m_password->clear();
    return std::nullopt;
  }
  crypto::SecretString password = TakeFieldSecret(*m_password);
  // The typed text must not stay in the control (setText also drops its undo history).
  m_password->setText(QString::fromLatin1(kPasswordTaken));
  return password;
}

void TPW2Form::FormShow() {
  m_password->clear();
  m_password->setFocus();
}

void TPW2Form::CheckBox1Click() {
  m_password->setEchoMode(m_checkBox1->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

}  // namespace tamrel::gui
