// SPDX-License-Identifier: GPL-3.0-or-later
// The "Keys" page's widgets over the key ring page's state and flows.
#include "gui/KeysPageWidget.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/GuiInteraction.h"
#include "gui/ListView.h"

namespace tamrel::gui {

KeysPageWidget::KeysPageWidget(keys::KeyRingPage& page, sign::VerifyCommand& verify,
                               std::function<void()> closeOpenContainer, QWidget* parent)
    : QWidget(parent), m_page(page), m_verify(verify), m_closeOpenContainer(std::move(closeOpenContainer)) {
  setObjectName(QStringLiteral("KeysPage"));
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("KeyLabel"));
  QFont bold = m_label->font();
  bold.setBold(true);
  m_label->setFont(bold);

  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("KeyListBox"));
  m_list->setFont(ListFont());
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setUniformItemSizes(true);
  m_list->setStyleSheet(
      QStringLiteral("QListWidget { background: palette(button); } QListWidget::item { height: 17px; }"));

  auto* keyRingGroup = new QGroupBox(QStringLiteral("  Key Ring"), this);
  keyRingGroup->setObjectName(QStringLiteral("KeyRingGroup"));
  auto* keyRingButtons = new QHBoxLayout(keyRingGroup);
  m_open = MakeButton(keyRingGroup, "KeyRingOpenBtn", "Open", "Open a key ring", true);
  m_close = MakeButton(keyRingGroup, "KeyRingCloseBtn", "Close", "Close current key ring", false);
  m_default = MakeButton(keyRingGroup, "KeyRingDefaultBtn", "Default", "Open default key ring", true);
  m_new = MakeButton(keyRingGroup, "KeyRingNewBtn", "New", "Create a new key ring", true);
  for (QPushButton* b : {m_open, m_close, m_default, m_new}) keyRingButtons->addWidget(b);

  auto* publicKeysGroup = new QGroupBox(QStringLiteral("  Public Keys"), this);
  publicKeysGroup->setObjectName(QStringLiteral("PublicKeysGroup"));
  auto* publicKeyButtons = new QHBoxLayout(publicKeysGroup);
  m_import = MakeButton(publicKeysGroup, "KeyFromEditorBtn", "Import", "Add new keys from editor", false);
  m_export = MakeButton(publicKeysGroup, "KeyToEditorBtn", "Export", "Copy selected keys to editor", false);
  m_delete = MakeButton(publicKeysGroup, "KeyDeleteBtn", "Delete", "Delete selected keys", false);
  for (QPushButton* b : {m_import, m_export, m_delete}) publicKeyButtons->addWidget(b);

  // Both groups share one left edge; the pair stays centred in the bottom area.
  auto* groups = new QWidget(this);
  groups->setObjectName(QStringLiteral("KeyPanel2"));
  auto* groupsLayout = new QVBoxLayout(groups);
  groupsLayout->setContentsMargins(0, 0, 0, 0);
  groupsLayout->addWidget(keyRingGroup, 0, Qt::AlignLeft);
  groupsLayout->addWidget(publicKeysGroup, 0, Qt::AlignLeft);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(groups);
  bottom->addStretch(1);

  m_signature =
      new RadioGroup(QStringLiteral("Signature"), QStringLiteral("Signature"),
                     {QStringLiteral("Disk file"), QStringLiteral("Editor"), QStringLiteral("Clipboard")}, this);
  m_verifyBtn = MakeButton(this, "KeyVerifyBtn", "Verify", "Verify signature with selected key", false);
  auto* right = new QVBoxLayout;
  right->addWidget(m_signature);
  right->addWidget(m_verifyBtn);
  right->addStretch();

  auto* centre = new QHBoxLayout;
  centre->addWidget(m_list, 1);
  centre->addLayout(right);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label);
  layout->addLayout(centre, 1);
  layout->addLayout(bottom);

  connect(m_open, &QPushButton::clicked, this, &KeysPageWidget::KeyRingOpenBtnClick);
  connect(m_close, &QPushButton::clicked, this, &KeysPageWidget::KeyRingCloseBtnClick);
  connect(m_default, &QPushButton::clicked, this, &KeysPageWidget::KeyRingDefaultBtnClick);
  connect(m_new, &QPushButton::clicked, this, &KeysPageWidget::KeyRingNewBtnClick);
  connect(m_import, &QPushButton::clicked, this, &KeysPageWidget::KeyFromEditorBtnClick);
  connect(m_export, &QPushButton::clicked, this, &KeysPageWidget::KeyToEditorBtnClick);
  connect(m_delete, &QPushButton::clicked, this, &KeysPageWidget::KeyDeleteBtnClick);
  connect(m_verifyBtn, &QPushButton::clicked, this, &KeysPageWidget::KeyVerifyBtnClick);
  connect(m_list, &QListWidget::itemSelectionChanged, this, &KeysPageWidget::KeyListBoxClick);
  Refresh();
}

void KeysPageWidget::Refresh() {
  m_drawing = true;
  m_label->setText(ToQt(m_page.KeyLabel));
  ShowLines(*m_list, m_page.Lines, m_page.Selected);
  m_close->setEnabled(m_page.CloseEnabled);
  m_import->setEnabled(m_page.ImportEnabled);
  m_export->setEnabled(m_page.ExportEnabled);
  m_delete->setEnabled(m_page.DeleteEnabled);
  m_verifyBtn->setEnabled(m_page.VerifyEnabled);
  m_drawing = false;
}

void KeysPageWidget::KeyRingOpenBtnClick() {
  m_page.KeyRingOpenBtnClick();
  Refresh();
}

void KeysPageWidget::KeyRingCloseBtnClick() {
  m_page.KeyRingCloseBtnClick();
  Refresh();
}

void KeysPageWidget::KeyRingDefaultBtnClick() {
  m_page.KeyRingDefaultBtnClick();
  Refresh();
}

void KeysPageWidget::KeyRingNewBtnClick() {
  m_page.KeyRingNewBtnClick();
  Refresh();
}

void KeysPageWidget::KeyFromEditorBtnClick() {
  m_page.KeyFromEditorBtnClick();
  Refresh();
}

void KeysPageWidget::KeyToEditorBtnClick() {
  m_page.KeyToEditorBtnClick();
  Refresh();
}

void KeysPageWidget::KeyDeleteBtnClick() {
  m_page.KeyDeleteBtnClick();
  Refresh();
}

void KeysPageWidget::KeyListBoxClick() {
  if (m_drawing) return;
  m_page.Selected = SelectedLines(*m_list);
  m_page.KeyListBoxClick();
  Refresh();
}

void KeysPageWidget::KeyVerifyBtnClick() {
  if (m_closeOpenContainer) m_closeOpenContainer();
  const std::optional<keys::TPubKeyRecord> key = m_page.ReadSelectedKey();
  if (!key) return;
  const int source = m_signature->ItemIndex();
  if (source < 0) return;
  m_verify.VerifySignature(*key, static_cast<sign::SignatureSource>(source));
  Refresh();
}

}  // namespace tamrel::gui
