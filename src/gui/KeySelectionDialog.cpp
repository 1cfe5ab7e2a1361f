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
#include "gui/QtText.h"
#include "gui/UntrustedText.h"
#include "keys/KeySelectionRequest.h"

namespace tamrel::gui {

KeySelectionDialog::KeySelectionDialog(QWidget* parent) : FramedDialog(parent) {
  setObjectName(QStringLiteral("PubKeySelect"));

  // The label starts with the request type's no-key-ring text until Redraw puts in the request's
  // own label.
  m_keyRingLabel = new QLabel(QString::fromLatin1(keys::KeySelectionRequest::kNoKeyRing), this);
  m_keyRingLabel->setObjectName(QStringLiteral("Label1"));
  MakeBold(*m_keyRingLabel);
  m_keyRingLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_keys = new QComboBox(this);
  m_keys->setObjectName(QStringLiteral("KeyRingCB"));
  m_keys->setEditable(false);
  MakeBold(*m_keys);
  m_keys->setAccessibleName(QStringLiteral("Public keys"));
  // Room for a whole display line: key ID and a long user ID.
  m_keys->setMinimumContentsLength(60);
  m_keys->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_keyRingButton = new QPushButton(QStringLiteral("Key Ring"), this);
  m_keyRingButton->setObjectName(QStringLiteral("BitBtn1"));
  // Key Ring and Cancel are not auto-default, so Enter goes to OK, the one default button.
  m_keyRingButton->setAutoDefault(false);
  m_okButton = new QPushButton(QStringLiteral("OK"), this);
  m_okButton->setObjectName(QStringLiteral("BitBtn2"));
  m_okButton->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_cancelButton = new QPushButton(this);
  m_cancelButton->setObjectName(QStringLiteral("CancelBtn"));
  m_cancelButton->setAutoDefault(false);
  // Cancel stays hidden until Run finds a cancel text in the request.
  m_cancelButton->hide();
  buttons->addWidget(m_keyRingButton);
  buttons->addWidget(m_okButton);
  buttons->addWidget(m_cancelButton);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_keyRingLabel);
  layout->addWidget(m_keys);
  layout->addStretch();
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The request follows the highlighted key as the user moves through the list. Redraw blocks this
  // signal while it refills the list.
  connect(m_keys, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_request) m_request->itemIndex = index;
  });
  // The request picks the new key ring itself. Redraw then shows its label, lines and index.
  connect(m_keyRingButton, &QPushButton::clicked, this, [this] {
    if (!m_request) return;
    m_request->ChooseKeyRing();
    Redraw();
  });
  connect(m_okButton, &QPushButton::clicked, this, &KeySelectionDialog::onOkClicked);
  connect(m_cancelButton, &QPushButton::clicked, this, &KeySelectionDialog::onCancelClicked);
}

void KeySelectionDialog::Run(keys::KeySelectionRequest& request) {
  // m_request is set only while exec runs. Every handler checks it and does nothing when it is
  // null.
  m_request = &request;
  setWindowTitle(ToQt(request.caption));
  m_cancelButton->setText(ToQt(request.cancelText));
  m_cancelButton->setVisible(!request.cancelText.empty());
  // Prepare runs before Redraw, so the first drawing shows the request's prepared label, lines and
  // index.
  request.Prepare();
  Redraw();
  if (request.focusOnOk)
    m_okButton->setFocus();
  else
    m_keyRingButton->setFocus();
  exec();
  m_request = nullptr;
}

void KeySelectionDialog::reject() {
  // Esc does what the dialog's way out does: its Cancel where it has one, else OK.
  if (m_request && m_request->cancelText.empty())
    onOkClicked();
  else if (m_request)
    onCancelClicked();
  else
    QDialog::reject();
}

void KeySelectionDialog::onCancelClicked() {
  if (!m_request) return;
  // The request is told of the cancel before the dialog closes, so exec returns only after the
  // request has been updated.
  m_request->Cancel();
  QDialog::reject();
}

void KeySelectionDialog::Redraw() {
  // The blocker keeps clear() and setCurrentIndex from writing passing indices, such as -1, back
  // into the request.
  const QSignalBlocker blocker(m_keys);
  m_keyRingLabel->setText(ToQt(m_request->keyRingLabel));
  m_keys->clear();
  for (const std::string& line : m_request->lines) m_keys->addItem(ShownName(line));  // user IDs from a key ring
  const int index = m_request->itemIndex;
  // An index outside the list, such as -1 or one past the last line, leaves no key highlighted.
  m_keys->setCurrentIndex(index >= 0 && index < m_keys->count() ? index : -1);
}

void KeySelectionDialog::onOkClicked() {
  if (!m_request) return;
  // The index is read from the box once more, and the request's Accept runs before the dialog
  // closes.
  m_request->itemIndex = m_keys->currentIndex();
  m_request->Accept();
  accept();
}

}  // namespace tamrel::gui
