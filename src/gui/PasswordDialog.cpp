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
#include "gui/QtText.h"
#include "gui/TextCodec.h"

namespace tamrel::gui {

crypto::SecretString TakeFieldSecret(const QLineEdit& field) {
  // The original system's passwords are 8-bit text; one it could not have typed keeps every
  // character as UTF-8 rather than losing some.
  const QString text = field.text();
  // Windows-1252 is tried first; EncodeText yields nullopt when some character has no 8-bit form,
  // and UTF-8 is then used for the whole text.
  std::optional<std::string> bytes = EncodeText(text, TextEncoding::Windows1252);
  if (!bytes) bytes = EncodeText(text, TextEncoding::Utf8);
  crypto::SecretString secret;
  // The bytes are copied into the secret's own storage, so the temporary encoded string can be
  // wiped on the next line and nothing 8-bit remains outside the secret.
  secret.str().assign(bytes->data(), bytes->size());
  crypto::SecureWipe(bytes->data(), bytes->size());
  return secret;
}

void UseAsteriskMask(QLineEdit& field) {
  // Qt takes the mask character as a Unicode code point from the style sheet, so the mask does not
  // depend on the platform's default glyph.
  field.setEchoMode(QLineEdit::Password);
  field.setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
}

PasswordDialog::PasswordDialog(QWidget* parent) : FramedDialog(parent) {
  setObjectName(QStringLiteral("PW2Form"));
  setWindowTitle(QStringLiteral("Password Dialog"));
  MakeBold(*this);

  auto* optionsGroup = new QGroupBox(QStringLiteral("Password options"), this);
  optionsGroup->setObjectName(QStringLiteral("GroupBox1"));
  m_echoAsterisks = new QCheckBox(QStringLiteral("Echo asterisks"), optionsGroup);
  m_echoAsterisks->setObjectName(QStringLiteral("CheckBox1"));
  // Starts checked to match the Password echo mode set by UseAsteriskMask below; toggled fires
  // only on a change, so the two must be changed together.
  m_echoAsterisks->setChecked(true);
  m_caseLabel = new QLabel(optionsGroup);
  m_caseLabel->setObjectName(QStringLiteral("CSLabel"));
  auto* groupLayout = new QVBoxLayout(optionsGroup);
  groupLayout->addWidget(m_echoAsterisks);
  groupLayout->addWidget(m_caseLabel);

  auto* passwordCaption = new QLabel(QStringLiteral("Enter password:"), this);
  passwordCaption->setObjectName(QStringLiteral("Label1"));
  m_password = new QLineEdit(this);
  m_password->setObjectName(QStringLiteral("Password"));
  m_password->setAccessibleName(QStringLiteral("Password"));
  UseAsteriskMask(*m_password);
  passwordCaption->setBuddy(m_password);

  m_okButton = new QPushButton(QStringLiteral("OK"), this);
  m_okButton->setObjectName(QStringLiteral("OKBtn"));
  // As the default button, OK is pressed by Enter in the password field.
  m_okButton->setDefault(true);
  m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancelButton->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_okButton);
  buttons->addWidget(m_cancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(optionsGroup);
  layout->addWidget(passwordCaption);
  layout->addWidget(m_password);
  layout->addStretch();
  layout->addLayout(buttons);

  // onEchoAsterisksToggled reads the box's state itself, so the toggled argument is not needed.
  connect(m_echoAsterisks, &QCheckBox::toggled, this, [this] { onEchoAsterisksToggled(); });
  connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<crypto::SecretString> PasswordDialog::Ask(const container::PasswordRequest& request) {
  // The dialog is reused for every request, so caption and case label are set anew on each call.
  setWindowTitle(ToQt(request.caption));
  m_caseLabel->setText(ToQt(request.caseLabel));
  // Clears whatever an earlier call left behind and focuses the field before the modal loop
  // starts.
  Prepare();
  const bool ok = exec() == QDialog::Accepted;
  // On Cancel or Esc the typed text is dropped at once and no secret is built.
  if (!ok) {
    m_password->clear();
    return std::nullopt;
  }
  // Taken before the field is overwritten; afterwards the field holds only kPasswordTaken.
  crypto::SecretString password = TakeFieldSecret(*m_password);
  // The typed text must not stay in the control (setText also drops its undo history).
  m_password->setText(QString::fromLatin1(kPasswordTaken));
  return password;
}

void PasswordDialog::Prepare() {
  m_password->clear();
  // Focus goes to the field so typing can start without a click.
  m_password->setFocus();
}

void PasswordDialog::onEchoAsterisksToggled() {
  // Unchecking the box shows the password as plain text; checking it masks it again with the
  // asterisk set in the constructor.
  m_password->setEchoMode(m_echoAsterisks->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

}  // namespace tamrel::gui
