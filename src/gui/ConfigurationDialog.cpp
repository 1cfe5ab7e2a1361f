// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration dialog's window.
#include "gui/ConfigurationDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/DialogFrame.h"
#include "gui/QtText.h"
#include "keys/ConfigurationRequest.h"

namespace tamrel::gui {

namespace {

// Sets the object name and returns the same pointer, so each widget can be created, named and
// stored in one expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// The widgets hold no settings of their own. Every change goes straight into m_request, and only
// done with Accepted makes it lasting through Apply.
ConfigurationDialog::ConfigurationDialog(keys::ConfigurationRequest& request, QWidget* parent)
    : FramedDialog(parent), m_request(request) {
  setObjectName(QStringLiteral("ConfigForm"));
  setWindowTitle(QStringLiteral("Tamrel Configuration"));

  auto* generalGroup = Named(new QGroupBox(QStringLiteral("General Options"), this), "GroupBox1");
  m_startInLastDirectory = Named(new QCheckBox(QStringLiteral("Start in last directory"), generalGroup), "StartDir");
  m_saveOnExit = Named(new QCheckBox(QStringLiteral("Save settings on exit"), generalGroup), "SaveExit");
  auto* generalLayout = new QVBoxLayout(generalGroup);
  generalLayout->addWidget(m_startInLastDirectory);
  generalLayout->addWidget(m_saveOnExit);

  auto* defaultKeyGroup = Named(new QGroupBox(QStringLiteral("Default Public Key"), this), "GroupBox3");
  auto* keyRingCaption = Named(new QLabel(QStringLiteral("Key Ring"), defaultKeyGroup), "Label1");
  MakeBold(*keyRingCaption);
  m_defaultKeyRing = Named(new QLabel(defaultKeyGroup), "KRPanel");
  MakeLoweredPanel(*m_defaultKeyRing);
  // A long key ring path must not widen the dialog: it is elided, whole in the tooltip.
  m_defaultKeyRing->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // With the Ignored policy the label could shrink to nothing, so this keeps it about 50 average
  // characters wide.
  m_defaultKeyRing->setMinimumWidth(m_defaultKeyRing->fontMetrics().averageCharWidth() * 50);
  m_defaultKeyRing->setAccessibleName(QStringLiteral("Default key ring"));
  auto* keyIdCaption = Named(new QLabel(QStringLiteral("Key ID"), defaultKeyGroup), "Label2");
  MakeBold(*keyIdCaption);
  m_defaultKeyID = Named(new QLabel(defaultKeyGroup), "KIDPanel");
  MakeLoweredPanel(*m_defaultKeyID);
  // Wide enough for the sample text "W00000000 " in the label's font, so a key ID fits without
  // being cut.
  m_defaultKeyID->setMinimumWidth(m_defaultKeyID->fontMetrics().horizontalAdvance(QStringLiteral("W00000000 ")));
  m_defaultKeyID->setAccessibleName(QStringLiteral("Default key ID"));
  m_selectButton = Named(new QPushButton(QStringLiteral("Select"), defaultKeyGroup), "BitBtn1");
  // Without auto-default, Enter on a focused Select or Clear button still goes to OK, the dialog's
  // default button.
  m_selectButton->setAutoDefault(false);
  m_clearButton = Named(new QPushButton(QStringLiteral("Clear"), defaultKeyGroup), "BitBtn4");
  m_clearButton->setAutoDefault(false);
  auto* keyLayout = new QGridLayout(defaultKeyGroup);
  keyLayout->addWidget(keyRingCaption, 0, 0, 1, 4);
  keyLayout->addWidget(m_defaultKeyRing, 1, 0, 1, 4);
  keyLayout->addWidget(keyIdCaption, 2, 0, 1, 4);
  keyLayout->addWidget(m_defaultKeyID, 3, 0);
  keyLayout->addWidget(m_selectButton, 3, 2);
  keyLayout->addWidget(m_clearButton, 3, 3);
  // Column 1 holds no widget; its stretch pushes Select and Clear to the right edge, away from the
  // key ID.
  keyLayout->setColumnStretch(1, 1);

  // The dialog changes settings: OK keeps what it shows, Cancel (or Esc) leaves them.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_okButton = Named(buttons->button(QDialogButtonBox::Ok), "BitBtn2");
  m_okButton->setDefault(true);
  Named(buttons->button(QDialogButtonBox::Cancel), "CancelBtn");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(generalGroup);
  layout->addWidget(defaultKeyGroup);
  layout->addStretch();
  layout->addWidget(buttons);

  // Toggling writes into the request at once; Cancel still leaves the settings alone because Apply
  // never runs.
  connect(m_startInLastDirectory, &QCheckBox::toggled, this,
          [this](bool checked) { m_request.startInLastDirectory = checked; });
  connect(m_saveOnExit, &QCheckBox::toggled, this, [this](bool checked) { m_request.saveSettingsOnExit = checked; });
  // The request picks or drops the key; Redraw then shows its new key ring and key ID.
  connect(m_selectButton, &QPushButton::clicked, this, [this] {
    m_request.SelectDefaultKey();
    Redraw();
  });
  connect(m_clearButton, &QPushButton::clicked, this, [this] {
    m_request.ClearDefaultKey();
    Redraw();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Prepare must come first so Redraw draws the request's current values; exec then blocks until
// done has run.
void ConfigurationDialog::Run() {
  m_request.Prepare();
  Redraw();
  m_okButton->setFocus();
  exec();
}

// Every way of closing ends here, so Apply runs once on OK and never on Cancel, Esc or the close
// box.
void ConfigurationDialog::done(int result) {
  // OK keeps what the dialog shows; Cancel, Esc and closing leave the settings as they were.
  if (result == QDialog::Accepted) m_request.Apply();
  QDialog::done(result);
}

void ConfigurationDialog::Redraw() {
  {
    // Setting the boxes from the request would otherwise fire toggled and write the same values
    // straight back into it.
    const QSignalBlocker startBlocker(m_startInLastDirectory);
    const QSignalBlocker saveBlocker(m_saveOnExit);
    m_startInLastDirectory->setChecked(m_request.startInLastDirectory);
    m_saveOnExit->setChecked(m_request.saveSettingsOnExit);
  }
  m_defaultKeyRing->setText(ToQt(m_request.defaultKeyRing));
  // The tooltip carries the whole path, which a narrow label may not show.
  m_defaultKeyRing->setToolTip(ToQt(m_request.defaultKeyRing));
  m_defaultKeyID->setText(ToQt(m_request.defaultKeyID));
}

}  // namespace tamrel::gui
