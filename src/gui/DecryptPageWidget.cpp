// SPDX-License-Identifier: GPL-3.0-or-later
// The "Decrypt" page's widgets over the Decrypt page's state and flows.
#include "gui/DecryptPageWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "gui/FileTableModel.h"
#include "gui/PageButtons.h"
#include "gui/QtText.h"

namespace tamrel::gui {

// Builds the widgets, connects them, then calls Refresh so the first drawing already shows the
// flow's state. The flow is held by reference, so it must outlive the page.
DecryptPageWidget::DecryptPageWidget(container::DecryptFlow& flow, QWidget* parent) : QWidget(parent), m_flow(flow) {
  setObjectName(QStringLiteral("DecryptPage"));
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("DecryptLabel"));
  m_label->setAccessibleName(QStringLiteral("Container"));
  m_files = new FileTableModel(this);
  // The table is given the model, the model's sort role and a callback that asks the model for a
  // row's line.
  m_list = new RowTable(
      m_files, FileTableModel::kSortRole, [this](int row) { return m_files->Line(row); }, this);
  m_list->setObjectName(QStringLiteral("DecryptListBox"));
  m_list->setAccessibleName(QStringLiteral("Files"));
  m_list->SetStretchColumn(FileTableModel::Name);
  // The label's shortcut, when its text carries one, moves the focus to the file table.
  m_label->setBuddy(m_list);

  // Each group's item index is cast straight to container::Source or container::Target, so the
  // captions must stay in the same order as those enums.
  m_sourceGroup =
      new RadioGroup(QStringLiteral("DecryptSourceGB"), QStringLiteral("Source (ciphertext)"),
                     {QStringLiteral("TMR file"), QStringLiteral("Editor"), QStringLiteral("Clipboard")}, this);
  m_targetGroup =
      new RadioGroup(QStringLiteral("DecryptTargetGB"), QStringLiteral("Target (plaintext)"),
                     {QStringLiteral("Disk file(s)"), QStringLiteral("Editor"), QStringLiteral("Clipboard")}, this);
  auto* infoGroup = new QGroupBox(QStringLiteral("Info"), this);
  infoGroup->setObjectName(QStringLiteral("Decrypt2GB"));
  auto* infoLayout = new QVBoxLayout(infoGroup);
  // Refresh fills these four labels in this order from cipherLabel, encodingLabel, keyFormLabel
  // and signatureLabel. Both lists must keep that order and a length of 4.
  const char* infoNames[4] = {"DecryptLabelA", "DecryptLabelB", "DecryptLabelC", "DecryptLabelD"};
  const char* infoRoles[4] = {"Cipher", "Format", "Key form", "Signature"};
  for (int i = 0; i < 4; ++i) {
    m_info[i] = new QLabel(infoGroup);
    m_info[i]->setObjectName(QString::fromLatin1(infoNames[i]));
    m_info[i]->setAccessibleName(QString::fromLatin1(infoRoles[i]));
    infoLayout->addWidget(m_info[i]);
  }
  infoLayout->addStretch();

  auto* groups = new QHBoxLayout;
  groups->addWidget(m_sourceGroup);
  groups->addWidget(m_targetGroup);
  // A stretch of 1 gives the Info box all the spare width; the two radio groups keep their natural
  // widths.
  groups->addWidget(infoGroup, 1);

  // The button panel stays centred in the bottom area whatever the page's width.
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("DecryptPanel"));
  auto* buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(0, 0, 0, 0);
  m_openButton = MakeButton(panel, "DecryptOpenBtn", "Open", "Load source to decrypt", true);
  m_selectAllButton = MakeButton(panel, "DecryptSelectBtn", "Select All", "Select all files for decryption", false);
  m_decryptButton = MakeButton(panel, "DecryptDecryptBtn", "Decrypt", "Decrypt selected files", false);
  m_closeButton = MakeButton(panel, "DecryptCloseBtn", "Close", "Cancel decryption", false);
  // Configure is not part of the decrypt flow. Its click is passed on as the configureRequested
  // signal for the page's owner.
  m_configureButton = MakeButton(panel, "MainConfigBtn", "Configure", "Configure Tamrel", true);
  for (QPushButton* b : {m_openButton, m_selectAllButton, m_decryptButton, m_closeButton, m_configureButton})
    buttons->addWidget(b);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(panel);
  bottom->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label);
  // Only the file table stretches vertically; the groups and buttons keep their height.
  layout->addWidget(m_list, 1);
  layout->addLayout(groups);
  layout->addLayout(bottom);

  connect(m_openButton, &QPushButton::clicked, this, &DecryptPageWidget::onOpenClicked);
  connect(m_selectAllButton, &QPushButton::clicked, this, &DecryptPageWidget::onSelectAllClicked);
  connect(m_decryptButton, &QPushButton::clicked, this, &DecryptPageWidget::onDecryptClicked);
  connect(m_closeButton, &QPushButton::clicked, this, &DecryptPageWidget::onCloseClicked);
  connect(m_configureButton, &QPushButton::clicked, this, &DecryptPageWidget::configureRequested);
  // SelectRows in Refresh can also raise RowSelectionChanged; onSelectionChanged ignores it while
  // m_drawing is set.
  connect(m_list, &RowTable::RowSelectionChanged, this, &DecryptPageWidget::onSelectionChanged);
  connect(m_list, &QAbstractItemView::doubleClicked, this, &DecryptPageWidget::onRowActivated);
  Refresh();
}

// m_drawing is set while the view is rewritten. Without it, the SelectRows call would feed the
// selection back into the flow, and onSelectionChanged would call Refresh again from inside
// Refresh. changed is emitted after every redraw, including the first one in the constructor.
void DecryptPageWidget::Refresh() {
  m_drawing = true;
  m_label->setText(ToQt(m_flow.containerLabel));
  // The model is refilled before rows are selected, so the selected indices refer to the new rows.
  m_files->Show(m_flow.Open(), m_flow.lines);
  m_list->SelectRows(m_flow.selected);
  const std::string* info[4] = {&m_flow.cipherLabel, &m_flow.encodingLabel, &m_flow.keyFormLabel,
                                &m_flow.signatureLabel};
  for (int i = 0; i < 4; ++i) m_info[i]->setText(ToQt(*info[i]));
  m_selectAllButton->setEnabled(m_flow.selectAllEnabled);
  m_decryptButton->setEnabled(m_flow.decryptEnabled);
  m_closeButton->setEnabled(m_flow.closeEnabled);
  // The guard is cleared before changed is emitted, so a listener that alters the selection is
  // handled normally.
  m_drawing = false;
  emit changed();
}

void DecryptPageWidget::onOpenClicked() {
  // A negative index, meaning no item is chosen, skips the open, but the page is still redrawn.
  const int source = m_sourceGroup->ItemIndex();
  // The flow has told the user what went wrong; the page shows the state it left.
  if (source >= 0) (void)m_flow.OpenContainer(static_cast<container::Source>(source));
  Refresh();
}

void DecryptPageWidget::onSelectAllClicked() {
  m_flow.SelectAllFiles();
  Refresh();
}

void DecryptPageWidget::onDecryptClicked() {
  const int target = m_targetGroup->ItemIndex();
  // The chosen target is read at click time; with no target chosen nothing is decrypted, yet
  // Refresh still runs.
  if (target >= 0) m_flow.DecryptSelected(static_cast<container::Target>(target));
  Refresh();
}

void DecryptPageWidget::onCloseClicked() {
  m_flow.CloseContainer();
  Refresh();
}

// The view's selection becomes the flow's selection. FileListClicked then lets the flow recompute
// its state, and Refresh draws the result, including the selection as the flow left it.
void DecryptPageWidget::onSelectionChanged() {
  if (m_drawing) return;
  m_flow.selected = m_list->SelectedRows();
  m_flow.FileListClicked();
  Refresh();
}

// Only when the flow allows decryption; otherwise a double-click does nothing beyond the selection
// it caused. The target is the one currently chosen in the target group.
void DecryptPageWidget::onRowActivated() {
  // The double-clicked file is selected by the click itself: decrypt the selection.
  if (m_flow.decryptEnabled) onDecryptClicked();
}

}  // namespace tamrel::gui
