// SPDX-License-Identifier: GPL-3.0-or-later
// The "Decrypt" page's widgets over the Decrypt page's state and flows.
#include "gui/DecryptPageWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/GuiInteraction.h"
#include "gui/ListView.h"

namespace tamrel::gui {

DecryptPageWidget::DecryptPageWidget(container::DecryptPage& page, QWidget* parent) : QWidget(parent), m_page(page) {
  setObjectName(QStringLiteral("DecryptPage"));
  m_label = new QLabel(this);
  m_label->setObjectName(QStringLiteral("DecryptLabel"));
  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("DecryptListBox"));
  m_list->setFont(ListFont());
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  m_sourceGB =
      new RadioGroup(QStringLiteral("DecryptSourceGB"), QStringLiteral("Source (ciphertext)"),
                     {QStringLiteral("TMR file"), QStringLiteral("Editor"), QStringLiteral("Clipboard")}, this);
  m_targetGB =
      new RadioGroup(QStringLiteral("DecryptTargetGB"), QStringLiteral("Target (plaintext)"),
                     {QStringLiteral("Disk file(s)"), QStringLiteral("Editor"), QStringLiteral("Clipboard")}, this);
  auto* infoGroup = new QGroupBox(QStringLiteral("Info"), this);
  infoGroup->setObjectName(QStringLiteral("Decrypt2GB"));
  auto* infoLayout = new QVBoxLayout(infoGroup);
  const char* infoNames[4] = {"DecryptLabelA", "DecryptLabelB", "DecryptLabelC", "DecryptLabelD"};
  for (int i = 0; i < 4; ++i) {
    m_info[i] = new QLabel(infoGroup);
    m_info[i]->setObjectName(QString::fromLatin1(infoNames[i]));
    infoLayout->addWidget(m_info[i]);
  }
  infoLayout->addStretch();

  auto* groups = new QHBoxLayout;
  groups->addWidget(m_sourceGB);
  groups->addWidget(m_targetGB);
  groups->addWidget(infoGroup, 1);

  // The button panel stays centred in the bottom area whatever the page's width.
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("DecryptPanel"));
  auto* buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(0, 0, 0, 0);
  m_open = MakeButton(panel, "DecryptOpenBtn", "Open", "Load source to decrypt", true);
  m_selectAll = MakeButton(panel, "DecryptSelectBtn", "Select All", "Select all files for decryption", false);
  m_decrypt = MakeButton(panel, "DecryptDecryptBtn", "Decrypt", "Decrypt selected files", false);
  m_close = MakeButton(panel, "DecryptCloseBtn", "Close", "Cancel decryption", false);
  m_config = MakeButton(panel, "MainConfigBtn", "Configure", "Configure Tamrel", true);
  for (QPushButton* b : {m_open, m_selectAll, m_decrypt, m_close, m_config}) buttons->addWidget(b);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(panel);
  bottom->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label);
  layout->addWidget(m_list, 1);
  layout->addLayout(groups);
  layout->addLayout(bottom);

  connect(m_open, &QPushButton::clicked, this, &DecryptPageWidget::DecryptOpenBtnClick);
  connect(m_selectAll, &QPushButton::clicked, this, &DecryptPageWidget::DecryptSelectBtnClick);
  connect(m_decrypt, &QPushButton::clicked, this, &DecryptPageWidget::DecryptDecryptBtnClick);
  connect(m_close, &QPushButton::clicked, this, &DecryptPageWidget::DecryptCloseBtnClick);
  connect(m_config, &QPushButton::clicked, this, &DecryptPageWidget::MainConfigBtnClick);
  connect(m_list, &QListWidget::itemSelectionChanged, this, &DecryptPageWidget::DecryptListBoxClick);
  Refresh();
}

void DecryptPageWidget::Refresh() {
  m_drawing = true;
  m_label->setText(ToQt(m_page.DecryptLabel));
  ShowLines(*m_list, m_page.Lines, m_page.Selected);
  const std::string* info[4] = {&m_page.DecryptLabelA, &m_page.DecryptLabelB, &m_page.DecryptLabelC,
                                &m_page.DecryptLabelD};
  for (int i = 0; i < 4; ++i) m_info[i]->setText(ToQt(*info[i]));
  m_selectAll->setEnabled(m_page.SelectAllEnabled);
  m_decrypt->setEnabled(m_page.DecryptEnabled);
  m_close->setEnabled(m_page.CloseEnabled);
  m_drawing = false;
}

void DecryptPageWidget::DecryptOpenBtnClick() {
  const int source = m_sourceGB->ItemIndex();
  if (source >= 0) m_page.OpenContainer(static_cast<container::Source>(source));
  Refresh();
}

void DecryptPageWidget::DecryptSelectBtnClick() {
  m_page.SelectAllFiles();
  Refresh();
}

void DecryptPageWidget::DecryptDecryptBtnClick() {
  const int target = m_targetGB->ItemIndex();
  if (target >= 0) m_page.DecryptSelected(static_cast<container::Target>(target));
  Refresh();
}

void DecryptPageWidget::DecryptCloseBtnClick() {
  m_page.CloseContainer();
  Refresh();
}

void DecryptPageWidget::DecryptListBoxClick() {
  if (m_drawing) return;
  m_page.Selected = SelectedLines(*m_list);
  m_page.FileListClicked();
  Refresh();
}

}  // namespace tamrel::gui
