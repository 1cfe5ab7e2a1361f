// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's printing: the printer the user sets up or chooses through the print dialog
// `PrintDialog` (kept for the rest of the run), the text printed on it in the editor's font,
// and the error message when that fails.
#pragma once

#include <QString>
#include <memory>

#include "app/Interaction.h"
#include "app/TextBuffer.h"

class QPrinter;
class QWidget;

namespace tamrel::gui {

class EditorPrinter {
 public:
  // `parent` owns the print dialog; failures are told through `ui`.
  EditorPrinter(QWidget& parent, app::Interaction& ui);
  ~EditorPrinter();

  // Setup printer: the print dialog, to pick the printer for later prints.
  void Setup();
  // Print file: asks for a printer first when none was picked in this run yet.
  void Print(const app::TextBuffer& text);

 private:
  QPrinter& Printer();
  // The print dialog; true when the user chose a printer (or a file) and pressed Print.
  bool ChoosePrinter(const QString& title);

  QWidget& m_parent;
  app::Interaction& m_ui;
  std::unique_ptr<QPrinter> m_printer;
  bool m_printerChosen = false;  // set up or chosen for printing once in this run
};

}  // namespace tamrel::gui
