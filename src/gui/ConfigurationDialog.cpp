// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration dialog's window.
#include "gui/ConfigurationDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/DialogFrame.h"
#include "gui/GuiInteraction.h"
#include "keys/ConfigurationRequest.h"

namespace tamrel::gui {

namespace {

template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TConfigForm::TConfigForm(keys::Configuration& logic, QWidget* parent) : FramedDialog(parent), m_logic(logic) {
  setObjectName(QStringLiteral("ConfigForm"));
  setWindowTitle(QStringLiteral("Tamrel Configuration"));

  auto* groupBox1 = Named(new QGroupBox(QStringLiteral("General Options"), this), "GroupBox1");
  m_startDir = Named(new QCheckBox(QStringLiteral("Start in last directory"), groupBox1), "StartDir");
  m_saveExit = Named(new QCheckBox(QStringLiteral("Save settings on exit"), groupBox1), "SaveExit");
  auto* generalLayout = new QVBoxLayout(groupBox1);
  generalLayout->addWidget(m_startDir);
  generalLayout->addWidget(m_saveExit);

  auto* groupBox3 = Named(new QGroupBox(QStringLiteral("Default Public Key"), this), "GroupBox3");
  auto* label1 = Named(new QLabel(QStringLiteral("Key Ring"), groupBox3), "Label1");
  MakeBold(*label1);
  m_krPanel = Named(new QLabel(groupBox3), "KRPanel");
  MakeLoweredPanel(*m_krPanel);
  // A long key ring path must not widen the dialog.
  m_krPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* label2 = Named(new QLabel(QStringLiteral("Key ID"), groupBox3), "Label2");
  MakeBold(*label2);
  m_kidPanel = Named(new QLabel(groupBox3), "KIDPanel");
  MakeLoweredPanel(*m_kidPanel);
  m_kidPanel->setMinimumWidth(m_kidPanel->fontMetrics().horizontalAdvance(QStringLiteral("W00000000")) + 12);
  m_bitBtn1 = Named(new QPushButton(QStringLiteral("Select"), groupBox3), "BitBtn1");
  m_bitBtn1->setAutoDefault(false);
  m_bitBtn4 = Named(new QPushButton(QStringLiteral("Clear"), groupBox3), "BitBtn4");
  m_bitBtn4->setAutoDefault(false);
  auto* keyLayout = new QGridLayout(groupBox3);
  keyLayout->addWidget(label1, 0, 0, 1, 4);
  keyLayout->addWidget(m_krPanel, 1, 0, 1, 4);
  keyLayout->addWidget(label2, 2, 0, 1, 4);
  keyLayout->addWidget(m_kidPanel, 3, 0);
  keyLayout->addWidget(m_bitBtn1, 3, 2);
  keyLayout->addWidget(m_bitBtn4, 3, 3);
  keyLayout->setColumnStretch(1, 1);

  m_bitBtn2 = Named(new QPushButton(QStringLiteral("OK"), this), "BitBtn2");
  m_bitBtn2->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_bitBtn2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(groupBox1);
  layout->addWidget(groupBox3);
  layout->addStretch();
  layout->addLayout(buttons);
  resize(482, 271);

  connect(m_startDir, &QCheckBox::toggled, this, [this](bool checked) { m_logic.StartDir = checked; });
  connect(m_saveExit, &QCheckBox::toggled, this, [this](bool checked) { m_logic.SaveExit = checked; });
  connect(m_bitBtn1, &QPushButton::clicked, this, [this] {
    m_logic.BitBtn1Click();
    Redraw();
  });
  connect(m_bitBtn4, &QPushButton::clicked, this, [this] {
    m_logic.BitBtn4Click();
    Redraw();
  });
  connect(m_bitBtn2, &QPushButton::clicked, this, &QDialog::accept);
}

void TConfigForm::Run() {
  m_logic.FormShow();
  Redraw();
  m_bitBtn2->setFocus();
  exec();
}

void TConfigForm::done(int result) {
  // OK, Esc and closing alike keep what the dialog shows.
  m_logic.FormClose();
  QDialog::done(result);
}

void TConfigForm::Redraw() {
  {
    const QSignalBlocker startBlocker(m_startDir);
    const QSignalBlocker saveBlocker(m_saveExit);
    m_startDir->setChecked(m_logic.StartDir);
    m_saveExit->setChecked(m_logic.SaveExit);
  }
  m_krPanel->setText(ToQt(m_logic.KRPanel));
  m_krPanel->setToolTip(ToQt(m_logic.KRPanel));
  m_kidPanel->setText(ToQt(m_logic.KIDPanel));
}

}  // namespace tamrel::gui
