// SPDX-License-Identifier: GPL-3.0-or-later
// The two progress windows and their adapters.
#include "gui/ProgressDialogs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/DialogFrame.h"
#include "gui/Icons.h"
#include "gui/QtText.h"

namespace tamrel::gui {

namespace {

QProgressBar* Meter(const char* name, const char* role, QWidget* parent) {
  auto* meter = new QProgressBar(parent);
  meter->setObjectName(QString::fromLatin1(name));
  // With a 0 to 100 range, "%p%" shows the value itself, e.g. 37 as "37%".
  meter->setRange(0, 100);
  meter->setValue(0);
  meter->setTextVisible(true);
  meter->setFormat(QStringLiteral("%p%"));
  meter->setAccessibleName(QString::fromLatin1(role));
  return meter;
}

// Meters hold a whole percentage; more than 100 shows as 100.
void SetPercent(QProgressBar& meter, int percent) { meter.setValue(std::clamp(percent, 0, 100)); }

QPushButton* CancelButton(QWidget* parent) {
  auto* button = new QPushButton(BundledIcon("cancel"), QStringLiteral("Cancel"), parent);
  button->setObjectName(QStringLiteral("BitBtn1"));
  return button;
}

// The detail line shows a file name: room for about 40 characters, longer ones elided.
void MakeDetailLine(QLabel& label) {
  // An Ignored horizontal policy keeps long detail text from widening the fixed-size window; the
  // minimum width keeps room for about 40 average characters.
  label.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  label.setMinimumWidth(label.fontMetrics().averageCharWidth() * 40);
  label.setAccessibleName(QStringLiteral("Detail"));
}

}  // namespace

void ProgressDialog::Begin(QWidget* mainWindow, const QString& caption) {
  // Kept in a QPointer, so Finish finds null instead of a dangling pointer if the main window is
  // gone.
  m_mainWindow = mainWindow;
  // Disabling the main window keeps the user from starting other work while this run goes on.
  if (mainWindow) mainWindow->setEnabled(false);
  SetAnchor(mainWindow);
  // A window owned by the main window would be disabled along with it.
  setEnabled(true);
  setWindowTitle(caption);
  // Not modal: the work runs on the caller's thread, and clicks reach Cancel only through the
  // processEvents calls in the adapters' CancelRequested.
  setModal(false);
  show();
  // Raised and activated so the window is not left behind the disabled main window.
  raise();
  activateWindow();
}

void ProgressDialog::Finish() {
  // Re-enables the main window before hiding; a second call only repeats both steps, so a Finish
  // from Cancel followed by one from the adapter's destructor does no harm.
  if (m_mainWindow) m_mainWindow->setEnabled(true);
  hide();
}

ByteProgressDialog::ByteProgressDialog(QWidget* parent) : ProgressDialog(parent) {
  setObjectName(QStringLiteral("gauge"));
  setWindowTitle(QStringLiteral("Encrypting"));

  m_detail = new QLabel(this);
  m_detail->setObjectName(QStringLiteral("Panel1"));
  MakeLoweredPanel(*m_detail);
  MakeDetailLine(*m_detail);
  auto* fileCaption = new QLabel(QStringLiteral("Current file"), this);
  fileCaption->setObjectName(QStringLiteral("Label1"));
  m_fileMeter = Meter("meter1", "Current file", this);
  auto* allCaption = new QLabel(QStringLiteral("All files"), this);
  allCaption->setObjectName(QStringLiteral("Label2"));
  m_allMeter = Meter("meter2", "All files", this);
  m_cancelButton = CancelButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_cancelButton);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_detail);
  layout->addWidget(fileCaption);
  layout->addWidget(m_fileMeter);
  layout->addWidget(allCaption);
  layout->addWidget(m_allMeter);
  layout->addStretch();
  layout->addLayout(buttons);
  // Not resizable; as large as its text needs in any font.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(m_cancelButton, &QPushButton::clicked, this, &ByteProgressDialog::onCancelClicked);
}

void ByteProgressDialog::Start(QWidget* mainWindow, const QString& caption) {
  // Cleared before the window is shown, so a Cancel from an earlier run cannot stop this one.
  m_abort = false;
  SetDetail(QString());
  // Both meters start at 0, whatever the last run reached.
  SetMeters(0, 0);
  Begin(mainWindow, caption);
}

void ByteProgressDialog::SetDetail(const QString& detail) { m_detail->setText(detail); }

void ByteProgressDialog::SetMeters(int currentPercent, int allPercent) {
  // Values are clamped, e.g. 130 shows as 100 and -5 as 0.
  SetPercent(*m_fileMeter, currentPercent);
  SetPercent(*m_allMeter, allPercent);
}

void ByteProgressDialog::onCancelClicked() {
  // The work notices the flag at its next test and winds down; the user has the program back
  // at once.
  m_abort = true;
  // Unlike the big-number window, the window closes at once; the adapter's CancelRequested then
  // reports the flag to the work.
  Finish();
}

BigNumProgressDialog::BigNumProgressDialog(QWidget* parent) : ProgressDialog(parent) {
  setObjectName(QStringLiteral("DHForm"));
  setWindowTitle(QStringLiteral("Creating Public Key"));

  m_detail = new QLabel(this);
  m_detail->setObjectName(QStringLiteral("Panel1"));
  MakeBold(*m_detail);
  MakeDetailLine(*m_detail);
  m_meter = Meter("DHMeter", "Progress", this);
  m_cancelButton = CancelButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_cancelButton);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_detail);
  layout->addWidget(m_meter);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Only the flag: the window stays until its user has wound the work down.
  connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
}

void BigNumProgressDialog::Start(QWidget* mainWindow, const QString& caption, const QString& detail) {
  // The detail line is set once per run; this window has no setter for it.
  m_detail->setText(detail);
  SetMeter(0);
  Begin(mainWindow, caption);
  // Cleared at each start, so a Cancel from the previous run does not carry over.
  m_cancelRequested = false;
}

void BigNumProgressDialog::SetMeter(int percent) { SetPercent(*m_meter, percent); }

ByteProgress::ByteProgress(ByteProgressDialog& form, QWidget* mainWindow, const std::string& caption) : m_form(&form) {
  // Construction starts the window; there is no separate start call for the flows.
  form.Start(mainWindow, ToQt(caption));
}

ByteProgress::~ByteProgress() {
  // m_form is null when the dialog has been destroyed, and then nothing is closed.
  if (m_form) m_form->Finish();
}

void ByteProgress::SetCaption(const std::string& caption) {
  if (m_form) m_form->setWindowTitle(ToQt(caption));
}

void ByteProgress::SetDetail(const std::string& detail) {
  if (m_form) m_form->SetDetail(ToQt(detail));
}

void ByteProgress::SetMeters(int currentPercent, int allPercent) {
  if (m_form) m_form->SetMeters(currentPercent, allPercent);
}

bool ByteProgress::CancelRequested() {
  // Events are handled here so a Cancel click, repaints and meter changes get through during long
  // synchronous work.
  QCoreApplication::processEvents();
  // A destroyed window counts as cancelled, so the work stops rather than running on unseen.
  return !m_form || m_form->Abort();
}

BigNumProgress::BigNumProgress(BigNumProgressDialog& form, QWidget* mainWindow, const std::string& caption,
                               const std::string& detail)
    : m_form(&form) {
  // As with ByteProgress, the window is open from construction until destruction.
  form.Start(mainWindow, ToQt(caption), ToQt(detail));
}

BigNumProgress::~BigNumProgress() {
  if (m_form) m_form->Finish();
}

void BigNumProgress::SetMeter(int percent) {
  if (m_form) m_form->SetMeter(percent);
}

bool BigNumProgress::CancelRequested() {
  QCoreApplication::processEvents();
  // As in ByteProgress, a destroyed window counts as a request to cancel.
  return !m_form || m_form->CancelRequested();
}

}  // namespace tamrel::gui
