// SPDX-License-Identifier: GPL-3.0-or-later
// The commands the Editor page offers both on its tool bar and in its context menu.
#pragma once

namespace tamrel::gui {

enum class EditorCommand {
  Clear,
  Open,
  Save,
  PrinterSetup,
  Print,
  Cut,
  Copy,
  Paste,
  Delete,
  SelectAll,
};

}  // namespace tamrel::gui
