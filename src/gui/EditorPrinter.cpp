// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the Editor page's text.
#include "gui/EditorPrinter.h"

#include <QPrintDialog>
#include <QPrinter>
#include <string>
#include <vector>

#include "app/EditorFlow.h"
#include "gui/BusyCursor.h"
#include "gui/EditorView.h"
#include "gui/QtText.h"
#include "gui/TextPrinter.h"

namespace tamrel::gui {

EditorPrinter::EditorPrinter(QWidget& parent, app::Interaction& ui) : m_parent(parent), m_ui(ui) {}

EditorPrinter::~EditorPrinter() = default;

QPrinter& EditorPrinter::Printer() {
  if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *m_printer;
}

bool EditorPrinter::ChoosePrinter(const QString& title) {
  QPrintDialog dialog(&Printer(), &m_parent);
  dialog.setObjectName(QStringLiteral("PrintDialog"));
  dialog.setWindowTitle(title);
  // Printing to a PDF file needs no printer at all, so it is always offered.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  if (dialog.exec() != QDialog::Accepted) return false;
  m_printerChosen = true;
  return true;
}

void EditorPrinter::Setup() { ChoosePrinter(QStringLiteral("Setup printer")); }

void EditorPrinter::Print(const app::TextBuffer& text) {
  // Without a printer set up there is nothing to print on yet: ask for one first.
  if (!m_printerChosen && !ChoosePrinter(QStringLiteral("Print file"))) return;
  const std::vector<std::string> lines = app::PrintLines(text);
  QPrinter& printer = Printer();
  ShowBusyCursor(true);
  const bool printed = PrintTextLines(printer, EditorFont(10), lines);
  ShowBusyCursor(false);
  if (printed) return;
  const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
  const QString where = toFile ? printer.outputFileName() : printer.printerName();
  std::string message = "The text could not be printed";
  if (!where.isEmpty()) message += (toFile ? " to " : " on ") + PathFromQt(where);
  message += toFile ? ".\rThe file cannot be written." : ".\rThe printer is not available.";
  m_ui.ShowError(app::MessageId::PrintFailed, message);
}

}  // namespace tamrel::gui
