// SPDX-License-Identifier: GPL-3.0-or-later
// The two progress windows and their adapters.
#include "gui/ProgressDialogs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/DialogFrame.h"
#include "gui/GuiInteraction.h"

namespace tamrel::gui {

namespace {

QProgressBar* Meter(const char* name, QWidget* parent) {
  auto* meter = new QProgressBar(parent);
  meter->setObjectName(QString::fromLatin1(name));
  meter->setRange(0, 100);
  meter->setValue(0);
  meter->setTextVisible(true);
  meter->setFormat(QStringLiteral("%p%"));
  return meter;
}

// Meters hold a whole percentage; more than 100 shows as 100.
void SetPercent(QProgressBar& meter, int percent) { meter.setValue(std::clamp(percent, 0, 100)); }

QPushButton* CancelButton(QWidget* parent) {
  auto* button =
      new QPushButton(parent->style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), parent);
  button->setObjectName(QStringLiteral("BitBtn1"));
  return button;
}

}  // namespace

void ProgressForm::Begin(QWidget* mainWindow, const QString& caption) {
  m_mainWindow = mainWindow;
  if (mainWindow) mainWindow->setEnabled(false);
  // A window owned by the main window would be disabled along with it.
  setEnabled(true);
  setWindowTitle(caption);
  setModal(false);
  show();
  raise();
  activateWindow();
}

void ProgressForm::Finish() {
  if (m_mainWindow) m_mainWindow->setEnabled(true);
  hide();
}

Tgauge::Tgauge(QWidget* parent) : ProgressForm(parent) {
  setObjectName(QStringLiteral("gauge"));
  setWindowTitle(QStringLiteral("Encrypting"));

  m_panel1 = new QLabel(this);
  m_panel1->setObjectName(QStringLiteral("Panel1"));
  MakeLoweredPanel(*m_panel1);
  m_panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* label1 = new QLabel(QStringLiteral("Current file"), this);
  label1->setObjectName(QStringLiteral("Label1"));
  m_meter1 = Meter("meter1", this);
  auto* label2 = new QLabel(QStringLiteral("All files"), this);
  label2->setObjectName(QStringLiteral("Label2"));
  m_meter2 = Meter("meter2", this);
  m_bitBtn1 = CancelButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_bitBtn1);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_panel1);
  layout->addWidget(label1);
  layout->addWidget(m_meter1);
  layout->addWidget(label2);
  layout->addWidget(m_meter2);
  layout->addStretch();
  layout->addLayout(buttons);
  setFixedSize(354, 202);

  connect(m_bitBtn1, &QPushButton::clicked, this, &Tgauge::BitBtn1Click);
}

void Tgauge::Start(QWidget* mainWindow, const QString& caption) {
  m_abort = false;
  SetDetail(QString());
  SetMeters(0, 0);
  Begin(mainWindow, caption);
}

void Tgauge::SetDetail(const QString& detail) { m_panel1->setText(detail); }

void Tgauge::SetMeters(int currentPercent, int allPercent) {
  SetPercent(*m_meter1, currentPercent);
  SetPercent(*m_meter2, allPercent);
}

void Tgauge::BitBtn1Click() {
  // The work notices the flag at its next test and winds down; the user has the program back
  // at once.
  m_abort = true;
  Finish();
}

TDHForm::TDHForm(QWidget* parent) : ProgressForm(parent) {
  setObjectName(QStringLiteral("DHForm"));
  setWindowTitle(QStringLiteral("Creating Public Key"));

  m_panel1 = new QLabel(this);
  m_panel1->setObjectName(QStringLiteral("Panel1"));
  MakeBold(*m_panel1);
  m_panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  m_dhMeter = Meter("DHMeter", this);
  m_bitBtn1 = CancelButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_bitBtn1);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_panel1);
  layout->addWidget(m_dhMeter);
  layout->addLayout(buttons);
  setFixedSize(274, 101);

  // Only the flag: the window stays until its user has wound the work down.
  connect(m_bitBtn1, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
}

void TDHForm::Start(QWidget* mainWindow, const QString& caption, const QString& detail) {
  m_panel1->setText(detail);
  SetMeter(0);
  Begin(mainWindow, caption);
  m_cancelRequested = false;
}

void TDHForm::SetMeter(int percent) { SetPercent(*m_dhMeter, percent); }

GaugeProgress::GaugeProgress(Tgauge& form, QWidget* mainWindow, const std::string& caption) : m_form(&form) {
  form.Start(mainWindow, ToQt(caption));
}

GaugeProgress::~GaugeProgress() {
  if (m_form) m_form->Finish();
}

void GaugeProgress::SetCaption(const std::string& caption) {
  if (m_form) m_form->setWindowTitle(ToQt(caption));
}

void GaugeProgress::SetDetail(const std::string& detail) {
  if (m_form) m_form->SetDetail(ToQt(detail));
}

void GaugeProgress::SetMeters(int currentPercent, int allPercent) {
  if (m_form) m_form->SetMeters(currentPercent, allPercent);
}

bool GaugeProgress::CancelRequested() {
  QCoreApplication::processEvents();
  return !m_form || m_form->Abort();
}

DHProgress::DHProgress(TDHForm& form, QWidget* mainWindow, const std::string& caption, const std::string& detail)
    : m_form(&form) {
  form.Start(mainWindow, ToQt(caption), ToQt(detail));
}

DHProgress::~DHProgress() {
  if (m_form) m_form->Finish();
}

void DHProgress::SetMeter(int percent) {
  if (m_form) m_form->SetMeter(percent);
}

bool DHProgress::CancelRequested() {
  QCoreApplication::processEvents();
  return !m_form || m_form->CancelRequested();
}

}  // namespace tamrel::gui
