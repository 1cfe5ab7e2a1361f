// SPDX-License-Identifier: GPL-3.0-or-later
// The "Keys" page's widgets over the key ring page's state and flows.
#include "gui/KeysPageWidget.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QHeaderView>
#include <filesystem>

#include "gui/KeyTableModel.h"
#include "gui/PageButtons.h"
#include "gui/QtText.h"

namespace tamrel::gui {

// The object names set on this page's buttons (KeyRingOpenBtn, KeyRingCloseBtn, KeyRingDefaultBtn,
// KeyRingNewBtn, KeyFromEditorBtn, KeyToEditorBtn, KeyDeleteBtn, KeyVerifyBtn) are looked up by
// MainMenus::PageAction to build the Keys menu, so renaming one here breaks its menu item.
// m_settings is held by reference, so settings loaded after construction are still seen by
// DefaultRow.
KeysPageWidget::KeysPageWidget(keys::KeyRingFlow& flow, sign::VerifyFlow& verify, const app::SettingsState& settings,
                               QWidget* parent)
    : QWidget(parent), m_flow(flow), m_verifyFlow(verify), m_settings(settings) {
  setObjectName(QStringLiteral("KeysPage"));
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("KeyLabel"));
  QFont bold = m_label->font();
  bold.setBold(true);
  m_label->setFont(bold);

  m_label->setAccessibleName(QStringLiteral("Key ring"));
  m_keys = new KeyTableModel(this);
  // The table reads each row's text through the callback as m_keys->Line(row), and sorts by
  // KeyTableModel::kSortRole.
  m_list = new RowTable(
      m_keys, KeyTableModel::kSortRole, [this](int row) { return m_keys->Line(row); }, this);
  m_list->setObjectName(QStringLiteral("KeyListBox"));
  m_list->setAccessibleName(QStringLiteral("Keys"));
  m_list->SetStretchColumn(KeyTableModel::UserId);
  m_label->setBuddy(m_list);

  auto* keyRingGroup = new QGroupBox(QStringLiteral("  Key Ring"), this);
  keyRingGroup->setObjectName(QStringLiteral("KeyRingGroup"));
  auto* keyRingButtons = new QHBoxLayout(keyRingGroup);
  // Open, Default and New start enabled and Refresh never changes them, so they stay enabled; the
  // other five buttons get their state from the flow on every Refresh.
  m_openButton = MakeButton(keyRingGroup, "KeyRingOpenBtn", "Open", "Open a key ring", true);
  m_closeButton = MakeButton(keyRingGroup, "KeyRingCloseBtn", "Close", "Close current key ring", false);
  m_defaultButton = MakeButton(keyRingGroup, "KeyRingDefaultBtn", "Default", "Open default key ring", true);
  m_newButton = MakeButton(keyRingGroup, "KeyRingNewBtn", "New", "Create a new key ring", true);
  for (QPushButton* b : {m_openButton, m_closeButton, m_defaultButton, m_newButton}) keyRingButtons->addWidget(b);

  auto* publicKeysGroup = new QGroupBox(QStringLiteral("  Public Keys"), this);
  publicKeysGroup->setObjectName(QStringLiteral("PublicKeysGroup"));
  auto* publicKeyButtons = new QHBoxLayout(publicKeysGroup);
  m_importButton = MakeButton(publicKeysGroup, "KeyFromEditorBtn", "Import", "Add new keys from editor", false);
  m_exportButton = MakeButton(publicKeysGroup, "KeyToEditorBtn", "Export", "Copy selected keys to editor", false);
  m_deleteButton = MakeButton(publicKeysGroup, "KeyDeleteBtn", "Delete", "Delete selected keys", false);
  for (QPushButton* b : {m_importButton, m_exportButton, m_deleteButton}) publicKeyButtons->addWidget(b);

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

  // The item order matters: onVerifyClicked casts the checked index straight to
  // sign::SignatureSource, so index 0, 1 and 2 must match that enum's values in this order.
  m_signatureGroup =
      new RadioGroup(QStringLiteral("Signature"), QStringLiteral("Signature"),
                     {QStringLiteral("Disk file"), QStringLiteral("Editor"), QStringLiteral("Clipboard")}, this);
  m_verifyButton = MakeButton(this, "KeyVerifyBtn", "Verify", "Verify signature with selected key", false);
  auto* right = new QVBoxLayout;
  right->addWidget(m_signatureGroup);
  right->addWidget(m_verifyButton);
  right->addStretch();

  auto* centre = new QHBoxLayout;
  // Stretch 1 here and on the centre row below gives the key table all spare width and height.
  centre->addWidget(m_list, 1);
  centre->addLayout(right);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label);
  layout->addLayout(centre, 1);
  layout->addLayout(bottom);

  connect(m_openButton, &QPushButton::clicked, this, &KeysPageWidget::onOpenClicked);
  connect(m_closeButton, &QPushButton::clicked, this, &KeysPageWidget::onCloseClicked);
  connect(m_defaultButton, &QPushButton::clicked, this, &KeysPageWidget::onDefaultClicked);
  connect(m_newButton, &QPushButton::clicked, this, &KeysPageWidget::onNewClicked);
  connect(m_importButton, &QPushButton::clicked, this, &KeysPageWidget::onImportClicked);
  connect(m_exportButton, &QPushButton::clicked, this, &KeysPageWidget::onExportClicked);
  connect(m_deleteButton, &QPushButton::clicked, this, &KeysPageWidget::onDeleteClicked);
  connect(m_verifyButton, &QPushButton::clicked, this, &KeysPageWidget::onVerifyClicked);
  connect(m_list, &RowTable::RowSelectionChanged, this, &KeysPageWidget::onSelectionChanged);
  // Draws the flow's initial state once, so the page is consistent before any button is pressed.
  Refresh();
}

// Copies the flow's state into the widgets: label, key rows with the default key's row and today's
// date, selection and button states. Each button handler calls this after its flow call, so the
// page always shows what the flow left.
void KeysPageWidget::Refresh() {
  // While this is set, a selection signal raised by SelectRows below is ignored by
  // onSelectionChanged, so redrawing never writes a selection back into the flow mid-draw.
  m_drawing = true;
  m_label->setText(ToQt(m_flow.keyRingLabel));
  m_keys->Show(m_flow.records, m_flow.lines, DefaultRow(), keys::Today());
  m_list->SelectRows(m_flow.selected);
  m_closeButton->setEnabled(m_flow.closeEnabled);
  m_importButton->setEnabled(m_flow.importEnabled);
  m_exportButton->setEnabled(m_flow.exportEnabled);
  m_deleteButton->setEnabled(m_flow.deleteEnabled);
  m_verifyButton->setEnabled(m_flow.verifyEnabled);
  m_drawing = false;
  // Emitted after every redraw; MainMenus updates the Edit items and MainWindow its status bar
  // from it.
  emit changed();
}

// Returns the row to mark as default, or -1. Example: records with key IDs A, B, A and a default
// of A in this same key ring give row 2.
int KeysPageWidget::DefaultRow() const {
  // The default key is marked only in its own key ring; the last equal key ID wins there.
  if (m_flow.keyRingPath.empty() || m_settings.DefaultKeyID.empty() || m_settings.DefaultKeyRing.empty()) return -1;
  std::error_code error;
  // With an error_code, equivalent returns false on failure, for example when either file does not
  // exist, so an unreadable path also gives -1.
  if (!std::filesystem::equivalent(m_flow.keyRingPath, m_settings.DefaultKeyRing, error)) return -1;
  int row = -1;
  for (std::size_t i = 0; i < m_flow.records.size(); ++i)
    if (keys::KeyIdString(m_flow.records[i]) == m_settings.DefaultKeyID) row = static_cast<int>(i);
  return row;
}

void KeysPageWidget::onOpenClicked() {
  (void)m_flow.OpenKeyRing();  // the flow has told what went wrong
  Refresh();
}

void KeysPageWidget::onCloseClicked() {
  m_flow.CloseKeyRing();
  Refresh();
}

void KeysPageWidget::onDefaultClicked() {
  (void)m_flow.OpenDefaultKeyRing();  // the flow has told what went wrong
  Refresh();
}

void KeysPageWidget::onNewClicked() {
  (void)m_flow.NewKeyRing();  // the flow has told what went wrong
  Refresh();
}

void KeysPageWidget::onImportClicked() {
  m_flow.ImportKeys();
  Refresh();
}

void KeysPageWidget::onExportClicked() {
  m_flow.ExportKeys();
  Refresh();
}

void KeysPageWidget::onDeleteClicked() {
  (void)m_flow.DeleteSelectedKeys();  // the flow has told what went wrong
  Refresh();
}

// Runs on each user change of the table's selection: the flow gets the new selection flags,
// recomputes its state (such as which buttons apply), and the page is redrawn from it.
void KeysPageWidget::onSelectionChanged() {
  if (m_drawing) return;
  m_flow.selected = m_list->SelectedRows();
  m_flow.SelectionChanged();
  Refresh();
}

void KeysPageWidget::onVerifyClicked() {
  // The Decrypt page's container stays open: verification keeps its own buffers and state.
  const std::optional<keys::TPubKeyRecord> key = m_flow.ReadSelectedKey();
  // No readable selected key: nothing is verified and the page is not redrawn.
  if (!key) return;
  const int source = m_signatureGroup->ItemIndex();
  // A negative index means no signature source is checked.
  if (source < 0) return;
  m_verifyFlow.VerifySignature(*key, static_cast<sign::SignatureSource>(source));
  Refresh();
}

}  // namespace tamrel::gui
