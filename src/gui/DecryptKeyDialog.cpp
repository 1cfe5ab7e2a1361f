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
#include "gui/PasswordDialog.h"
#include "gui/QtText.h"
#include "gui/UntrustedText.h"

namespace tamrel::gui {

namespace {

// Creates a label and gives it a fixed object name.
QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Not editable, so the only values are the list's items and the index always refers to one of
// them; the role becomes the accessible name.
QComboBox* DropDownList(const char* name, const char* role, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setAccessibleName(QString::fromLatin1(role));
  combo->setEditable(false);
  return combo;
}

}  // namespace

QPushButton* DecryptKeyDialog::Button(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Which Decrypt button answers Enter follows the focus groups, not the focused button.
  button->setAutoDefault(false);
  return button;
}

// Builds the key group, the recipient group and the trustee group. m_request stays null until Run,
// which is why each handler below first checks it.
DecryptKeyDialog::DecryptKeyDialog(QWidget* parent) : FramedDialog(parent) {
  setObjectName(QStringLiteral("PW3Form"));
  setWindowTitle(QStringLiteral("Decrypt"));

  auto* keyGroup = new QGroupBox(QStringLiteral("Your Public Key"), this);
  keyGroup->setObjectName(QStringLiteral("PubKeyGroup"));
  auto* keyCaption = NamedLabel("Label3", QStringLiteral("Select your public key"), keyGroup);
  m_publicKeys = DropDownList("PubKeyCB", "Your public key", keyGroup);
  keyCaption->setBuddy(m_publicKeys);
  m_keyRingLabel = NamedLabel("Panel1", QString(), keyGroup);
  m_keyRingButton = Button("KRBtn", QStringLiteral("Key Ring"), keyGroup);
  auto* passwordCaption = NamedLabel("Label2", QStringLiteral("Password (case sensitive)"), keyGroup);
  m_password = new QLineEdit(keyGroup);
  m_password->setObjectName(QStringLiteral("Password"));
  m_password->setAccessibleName(QStringLiteral("Password"));
  UseAsteriskMask(*m_password);
  passwordCaption->setBuddy(m_password);
  m_echoAsterisks = new QCheckBox(QStringLiteral("Echo asterisks"), keyGroup);
  m_echoAsterisks->setObjectName(QStringLiteral("CheckBox1"));
  // This is only the starting state; Refresh later sets the box from the request's echoAsterisks.
  m_echoAsterisks->setChecked(true);
  m_cancelButton = Button("CancelBtn", QStringLiteral("Cancel"), keyGroup);
  auto* keyLayout = new QGridLayout(keyGroup);
  keyLayout->addWidget(keyCaption, 0, 0, 1, 3);
  keyLayout->addWidget(m_publicKeys, 1, 0, 1, 3);
  keyLayout->addWidget(m_keyRingLabel, 2, 0, 1, 2);
  keyLayout->addWidget(m_keyRingButton, 2, 2);
  keyLayout->addWidget(passwordCaption, 3, 0, 1, 3);
  keyLayout->addWidget(m_password, 4, 0, 1, 3);
  keyLayout->addWidget(m_echoAsterisks, 5, 0, 1, 2);
  keyLayout->addWidget(m_cancelButton, 5, 2);
  keyLayout->setColumnStretch(0, 1);

  m_recipientGroup = new QGroupBox(QStringLiteral("Recipient Decryption"), this);
  m_recipientGroup->setObjectName(QStringLiteral("RecipientGroup"));
  m_recipientsLabel = NamedLabel("RLabel", QStringLiteral("Recipients:"), m_recipientGroup);
  m_recipientList = DropDownList("KeyIDCB", "Recipient key IDs", m_recipientGroup);
  auto* recipientHint = NamedLabel("Label1", QStringLiteral("Match ID to public key"), m_recipientGroup);
  m_recipientDecryptButton = Button("Decrypt1Btn", QStringLiteral("Decrypt"), m_recipientGroup);
  auto* recipientLayout = new QVBoxLayout(m_recipientGroup);
  // Each group lists, top to bottom: caption label, ID list, hint, Decrypt button.
  for (QWidget* w : {static_cast<QWidget*>(m_recipientsLabel), static_cast<QWidget*>(m_recipientList),
                     static_cast<QWidget*>(recipientHint), static_cast<QWidget*>(m_recipientDecryptButton)})
    recipientLayout->addWidget(w);

  m_trusteeGroup = new QGroupBox(QStringLiteral("Trustee Decryption"), this);
  m_trusteeGroup->setObjectName(QStringLiteral("TrusteeGroup"));
  m_trusteesLabel = NamedLabel("TrLabel", QStringLiteral("Trustees:"), m_trusteeGroup);
  m_trusteeList = DropDownList("TrustIDCB", "Trustee key IDs", m_trusteeGroup);
  auto* trusteeHint = NamedLabel("Label4", QStringLiteral("Match ID to public key"), m_trusteeGroup);
  m_trusteeDecryptButton = Button("Decrypt2Btn", QStringLiteral("Decrypt"), m_trusteeGroup);
  auto* trusteeLayout = new QVBoxLayout(m_trusteeGroup);
  for (QWidget* w : {static_cast<QWidget*>(m_trusteesLabel), static_cast<QWidget*>(m_trusteeList),
                     static_cast<QWidget*>(trusteeHint), static_cast<QWidget*>(m_trusteeDecryptButton)})
    trusteeLayout->addWidget(w);

  auto* entries = new QHBoxLayout;
  entries->addWidget(m_recipientGroup);
  entries->addWidget(m_trusteeGroup);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(keyGroup);
  layout->addLayout(entries);

  // The controls only act while Run lasts; nothing reaches them otherwise.
  connect(m_keyRingButton, &QPushButton::clicked, this, [this] {
    if (!m_request) return;
    m_request->ChooseKeyRing();
    Refresh();
  });
  // Only user choices reach the request here, because DrawList blocks these signals while it
  // redraws.
  connect(m_publicKeys, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_request) m_request->publicKeys.itemIndex = index;
  });
  connect(m_recipientList, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_request) m_request->recipientList.itemIndex = index;
  });
  connect(m_trusteeList, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_request) m_request->trusteeList.itemIndex = index;
  });
  // The request decides the masking; Refresh then applies its passwordMasked to the field's echo
  // mode.
  connect(m_echoAsterisks, &QCheckBox::toggled, this, [this](bool checked) {
    if (!m_request) return;
    m_request->echoAsterisks = checked;
    m_request->ApplyEchoAsterisks();
    Refresh();
  });
  connect(m_recipientDecryptButton, &QPushButton::clicked, this, [this] { onDecryptClicked(false); });
  connect(m_trusteeDecryptButton, &QPushButton::clicked, this, [this] { onDecryptClicked(true); });
  // Cancel rejects, and done then clears the field and wipes the request's password.
  connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // qApp outlives this dialog, so the connection is kept in order to cut it in the destructor.
  m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &DecryptKeyDialog::FocusChanged);
}

DecryptKeyDialog::~DecryptKeyDialog() {
  // Destroying the child widgets moves the focus; this object must not hear of it any more.
  disconnect(m_focusWatch);
}

// m_request is set before Prepare and Refresh so the handlers act during the dialog. It is reset
// after exec, so signals that arrive later, such as focus changes during teardown, are ignored.
bool DecryptKeyDialog::Run(container::DecryptKeyRequest& request) {
  m_request = &request;
  setWindowTitle(ToQt(request.caption));
  request.Prepare();
  Refresh();
  // Copies whatever password the request holds after Prepare into the field.
  m_password->setText(ToQt(request.password.str()));  // Prepare empties it
  if (request.passwordFocused) m_password->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  m_request = nullptr;
  return ok;
}

// The field is handled only while Run lasts. On accept it shows the taken marker in place of the
// typed text; otherwise the field is cleared and the request's copy wiped. Either way no typed
// text stays in the widget.
void DecryptKeyDialog::done(int result) {
  if (m_request) {
    if (result == QDialog::Accepted) {
      // The logic holds the password until recovery takes it; the field shows it was taken.
      m_password->setText(QString::fromLatin1(container::DecryptKeyRequest::kPasswordTaken));
    } else {
      m_password->clear();
      m_request->password.Wipe();
    }
  }
  QDialog::done(result);
}

// The blocker keeps clear, addItems and setCurrentIndex from writing indexes back into the
// request. The list is rebuilt only when its shown text differs. An index outside the list selects
// nothing: itemIndex 3 with two items gives -1, as does -1 itself.
void DecryptKeyDialog::DrawList(QComboBox& combo, const std::vector<std::string>& items, int itemIndex) {
  const QSignalBlocker blocker(combo);
  QStringList lines;
  // Each entry is drawn through ShownName rather than as raw text.
  for (const std::string& item : items) lines << ShownName(item);  // user IDs from key rings
  QStringList shown;
  for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
  if (shown != lines) {
    combo.clear();
    combo.addItems(lines);
  }
  combo.setCurrentIndex(itemIndex >= 0 && itemIndex < combo.count() ? itemIndex : -1);
}

// Without a request there is nothing to draw. The password field is skipped so that what the user
// typed survives a redraw.
void DecryptKeyDialog::Refresh() {
  if (!m_request) return;
  const container::DecryptKeyRequest& d = *m_request;
  DrawList(*m_publicKeys, d.publicKeys.items, d.publicKeys.itemIndex);
  m_keyRingLabel->setText(ToQt(d.keyRingLabel));
  {
    const QSignalBlocker blocker(m_echoAsterisks);
    m_echoAsterisks->setChecked(d.echoAsterisks);
  }
  m_password->setEchoMode(d.passwordMasked ? QLineEdit::Password : QLineEdit::Normal);
  m_recipientsLabel->setText(ToQt(d.recipientsLabel));
  DrawList(*m_recipientList, d.recipientList.items, d.recipientList.itemIndex);
  m_trusteesLabel->setText(ToQt(d.trusteesLabel));
  DrawList(*m_trusteeList, d.trusteeList.items, d.trusteeList.itemIndex);
  m_trusteeDecryptButton->setEnabled(d.trusteeDecryptEnabled);
  DrawDefaultButton();
}

// Callers must make sure m_request is set; Refresh and FocusChanged check it first. Clearing both
// buttons before setting one leaves at most one default, and the trustee button wins when both
// flags are set.
void DecryptKeyDialog::DrawDefaultButton() {
  const container::DecryptKeyRequest& d = *m_request;
  // Only one button can answer Enter; with both flags set the focus is in the trustee group.
  m_recipientDecryptButton->setDefault(false);
  m_trusteeDecryptButton->setDefault(false);
  if (d.trusteeDecryptDefault)
    m_trusteeDecryptButton->setDefault(true);
  else if (d.recipientDecryptDefault)
    m_recipientDecryptButton->setDefault(true);
}

// The last focus is tracked in m_lastFocus rather than taken from Qt's old widget, since that may
// lie outside the dialog. A destroyed widget reads as null, which counts as outside both groups.
void DecryptKeyDialog::FocusChanged(QWidget* /*old*/, QWidget* now) {
  // Only moves inside this dialog count: a message box taking the focus for a moment
  // leaves the groups as they were.
  if (!m_request || !now || now->window() != this) return;
  QWidget* old = m_lastFocus;
  m_lastFocus = now;
  // A null widget is in no group.
  const auto within = [](QGroupBox* group, QWidget* w) { return w && group->isAncestorOf(w); };
  // Exits are reported before entries. Moving from the recipient list to the trustee list calls
  // RecipientGroupExit, then TrusteeGroupEnter, then redraws the default button.
  if (within(m_recipientGroup, old) && !within(m_recipientGroup, now)) m_request->RecipientGroupExit();
  if (within(m_trusteeGroup, old) && !within(m_trusteeGroup, now)) m_request->TrusteeGroupExit();
  if (!within(m_recipientGroup, old) && within(m_recipientGroup, now)) m_request->RecipientGroupEnter();
  if (!within(m_trusteeGroup, old) && within(m_trusteeGroup, now)) m_request->TrusteeGroupEnter();
  DrawDefaultButton();
}

// The field's secret moves into the request before either check runs. On success accept closes the
// dialog through done. On failure the dialog stays open and Refresh shows whatever the request
// changed.
void DecryptKeyDialog::onDecryptClicked(bool trustee) {
  if (!m_request) return;
  m_request->password = TakeFieldSecret(*m_password);
  const bool ok = trustee ? m_request->DecryptAsTrustee() : m_request->DecryptAsRecipient();
  if (ok) {
    accept();
    return;
  }
  Refresh();
}

}  // namespace tamrel::gui
