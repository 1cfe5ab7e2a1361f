// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the Editor page: the current file name, the save question, the flows behind
// Clear, Open and Save with their file dialogs and messages, the status panel texts, and the
// lines a print job puts on paper. The page widget only shows this state and the text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Error.h"
#include "app/Interaction.h"
#include "app/Settings.h"
#include "app/TextBuffer.h"

namespace tamrel::app {

class EditorFlow {
 public:
  EditorFlow(SettingsState& settings, Interaction& ui, TextBuffer& editorText);

  // The current file's full name, as the status bar shows it; empty means no file.
  std::string fileName;
  // How the current file ended its lines; a save writes them the same way. New text and text
  // from elsewhere (decrypted, typed) gets the classic CR LF.
  LineEnds lineEnds = LineEnds::Classic;
  // The window shows the text in the 8-bit code page of its file and keeps it so, until the
  // user adds a character that code page cannot hold: the window then keeps the text as UTF-8
  // and sets this, so that the next save says so before it writes.
  bool savesAsUtf8 = false;
  // Changes whenever the text becomes another document (cleared, opened, decrypted into).
  std::size_t documentNumber = 0;
  // Told true before a file is read and false after it, so the window can show the busy
  // cursor meanwhile. May be empty.
  std::function<void(bool busy)> showBusy;

  // Each flow ends Ok, cancelled (Error::Cancel: the user said so) or with the error it showed.

  // Whether the caller may go on and discard the text: asks to save a modified text. Ok: go on.
  [[nodiscard]] Status QuerySaveEditor();
  Status ClearEditor();
  // Ok also when the user closed the file dialog without a file: the text stays as it was.
  Status Open();
  // Always shows the save dialog, also when the text already has a file name.
  Status SaveAs();
  // Opens a given file (a file dropped on the page) after the save question; Ok when the file
  // was read into the editor.
  [[nodiscard]] Status OpenFile(const std::string& path);
  // The text now comes from elsewhere (a decrypted file) under this name: what was known of
  // the previous file no longer holds.
  void NewDocument(const std::string& name);

  // The status bar's modified mark: "modified" or nothing.
  std::string ModifiedText() const;
  // The status bar's insert mode.
  static std::string InsertModeText(bool overwrite);
  // The status bar's caret position for a caret before character `offset` of paragraph `paragraph` (1-based) as
  // the view shows it. The view's paragraph may still carry blanks or tabs at its end that
  // the text does not store; they count as columns of the caret's wrapped line.
  std::string CaretText(std::size_t paragraph, std::string_view shown, std::size_t offset) const;

  static constexpr const char* kFilter = "All files (*.*)|*.*|Text files (*.txt)|*.txt|Tamrel files (*.tmr)|*.tmr";
  static constexpr const char* kSaveQuestion = "The text in the editor has changed.\rDo you want to save the changes?";
  static constexpr const char* kSavedAsUtf8 =
      "The text holds characters that Windows-1252, the 8-bit encoding of its file, cannot hold.\r"
      "It is saved as UTF-8.";

 private:
  Status ReadFile(const std::string& path);
  Status WriteFile(const std::string& path);
  void TakeDirectory(const FileDialogReply& reply);

  SettingsState& m_settings;
  Interaction& m_ui;
  TextBuffer& m_editor;
};

// What printing puts on paper: every wrapped line, tabs expanded, cut to its first 80
// characters, behind a margin of five blanks.
std::vector<std::string> PrintLines(const TextBuffer& text);

}  // namespace tamrel::app
