// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's tool bar.
#include "gui/EditorToolBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "gui/Icons.h"

namespace tamrel::gui {

// Buttons are added left to right in two groups, file and printing first, then editing, each
// followed by a gap and the F10 hint; the final stretch keeps everything packed to the left.
EditorToolBar::EditorToolBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("EditorPanel1"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(1);
  AddButton("EditorNewSB", "Clear editor", "clear", EditorCommand::Clear);
  AddButton("EditorOpenSB", "Open a file", "open", EditorCommand::Open);
  AddButton("EditorSaveSB", "Save file", "save", EditorCommand::Save);
  AddButton("EditorSetupSB", "Setup printer", "printer-setup", EditorCommand::PrinterSetup);
  AddButton("EditorPrintSB", "Print file", "print", EditorCommand::Print);
  // The gap is two average character widths of the frame's font.
  row->addSpacing(fontMetrics().averageCharWidth() * 2);
  // Only the four editing buttons are kept, since SetEditState is the one place that enables and
  // disables buttons.
  m_cutButton = AddButton("EditorCutSB", "Cut text on to clipboard", "cut", EditorCommand::Cut);
  m_copyButton = AddButton("EditorCopySB", "Copy text on to clipboard", "copy", EditorCommand::Copy);
  m_pasteButton = AddButton("EditorPasteSB", "Paste text from clipboard", "paste", EditorCommand::Paste);
  m_deleteButton = AddButton("EditorDeleteSB", "Delete text", "delete", EditorCommand::Delete);
  AddButton("EditorSelectAllSB", "Select all text", "select-all", EditorCommand::SelectAll);
  row->addSpacing(fontMetrics().averageCharWidth() * 2);
  auto* menuHint = new QLabel(QStringLiteral("F10=menu"), this);
  menuHint->setObjectName(QStringLiteral("EditorMenuHint"));
  row->addWidget(menuHint);
  row->addStretch(1);
}

// Must run after the constructor has created the row, since it adds the button through layout();
// the hint serves as both tool tip and accessible name.
QToolButton* EditorToolBar::AddButton(const char* name, const char* hint, const char* icon, EditorCommand command) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(hint));
  button->setIcon(BundledIcon(icon));
  button->setAccessibleName(QString::fromLatin1(hint));
  button->setAutoRaise(true);
  // The caret and selection stay in the editor while its buttons are used.
  button->setFocusPolicy(Qt::NoFocus);
  layout()->addWidget(button);
  // The command is captured by value, so each button emits its own command; what that command does
  // is up to whoever is connected.
  connect(button, &QToolButton::clicked, this, [this, command] { emit commandTriggered(command); });
  return button;
}

// Paste follows canPaste alone, while Cut, Copy and Delete follow the selection together; the
// file, print and Select All buttons are never disabled here.
void EditorToolBar::SetEditState(bool selection, bool canPaste) {
  m_pasteButton->setEnabled(canPaste);
  for (QToolButton* button : {m_cutButton, m_copyButton, m_deleteButton}) button->setEnabled(selection);
}

}  // namespace tamrel::gui
