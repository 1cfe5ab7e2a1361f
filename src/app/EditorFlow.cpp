// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's flows: the save question, Clear, Open and Save, reading and writing the
// text with their error messages, the status texts and the printed lines.
#include "app/EditorFlow.h"

#include <algorithm>
#include <filesystem>

namespace tamrel::app {

namespace {

constexpr std::size_t kPrintWidth = 80;
constexpr const char* kPrintMargin = "     ";

std::string FailureText(const std::string& what, const std::string& path, const FileResult& result) {
  std::string text = what + path;
  if (!result.systemText.empty()) text += "\r" + result.systemText;
  return text;
}

FileDialogRequest SaveRequest() {
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::Save;
  request.title = "Save As";
  request.filter = EditorFlow::kFilter;
  return request;
}

}  // namespace

EditorFlow::EditorFlow(SettingsState& settings, Interaction& ui, TextBuffer& editorText)
    : m_settings(settings), m_ui(ui), m_editor(editorText) {}

bool EditorFlow::QuerySaveEditor() {
  if (m_editor.IsBlank() || !m_editor.Modified()) return true;
  const Button answer = m_ui.Ask(MessageKind::Confirmation, MessageId::EditorSaveQuestion, kSaveQuestion,
                                 {Button::Yes, Button::No, Button::Cancel});
  if (answer == Button::No) return true;
  if (answer != Button::Yes) return false;

  FileDialogRequest request = SaveRequest();
  request.presetName = fileName;
  request.initialDirectory = m_settings.LastDir;
  const FileDialogReply reply = m_ui.ChooseFile(request);
  if (!reply.path) return false;
  if (!WriteFile(*reply.path)) return false;
  TakeDirectory(reply);
  return true;
}

void EditorFlow::ClearEditor() {
  if (!QuerySaveEditor()) return;
  m_editor.Clear();
  NewDocument(std::string());
  m_ui.EditorChanged();
}

void EditorFlow::NewDocument(const std::string& name) {
  fileName = name;
  lineEnds = LineEnds::Classic;
  savesAsUtf8 = false;
  ++documentNumber;
}

void EditorFlow::Open() {
  if (!QuerySaveEditor()) return;
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::Open;
  request.title = "Select a file to open";
  request.filter = kFilter;
  request.initialDirectory = m_settings.LastDir;
  const FileDialogReply reply = m_ui.ChooseFile(request);
  if (reply.path && !ReadFile(*reply.path)) return;
  TakeDirectory(reply);
}

void EditorFlow::SaveAs() {
  FileDialogRequest request = SaveRequest();
  request.promptOverwrite = true;
  if (fileName.empty()) {
    request.initialDirectory = m_settings.LastDir;
  } else {
    const std::filesystem::path current(fileName);
    request.initialDirectory = current.parent_path().string();
    request.presetName = current.filename().string();
  }
  const FileDialogReply reply = m_ui.ChooseFile(request);
  if (reply.path && !WriteFile(*reply.path)) return;
  TakeDirectory(reply);
}

bool EditorFlow::OpenFile(const std::string& path) { return QuerySaveEditor() && ReadFile(path); }

std::string EditorFlow::ModifiedText() const { return m_editor.Modified() ? "modified" : ""; }

std::string EditorFlow::InsertModeText(bool overwrite) { return overwrite ? "overwrite" : "insert"; }

std::string EditorFlow::CaretText(std::size_t paragraph, std::string_view shown, std::size_t offset) const {
  offset = std::min(offset, shown.size());
  CaretPosition caret{1, 1};
  std::size_t stored = 0;  // characters of `shown` the text stores
  if (paragraph >= 1 && paragraph <= m_editor.ParagraphCount()) {
    stored = std::min(m_editor.Paragraph(paragraph).size(), offset);
    caret = m_editor.LocateCaret(paragraph, stored);
  }
  // Blanks still being typed at the end stay on the caret's wrapped line.
  std::size_t column = caret.column - 1;
  for (std::size_t i = stored; i < offset; ++i)
    column = shown[i] == '\t' ? (column / kTabSize + 1) * kTabSize : column + 1;
  // An empty text still shows one (empty) line.
  const std::size_t lines = std::max<std::size_t>(m_editor.WrappedLineCount(), 1);
  return "L: " + std::to_string(caret.line) + " of " + std::to_string(lines) + "  C: " + std::to_string(column + 1);
}

bool EditorFlow::ReadFile(const std::string& path) {
  if (showBusy) showBusy(true);
  LineEnds ends = LineEnds::Classic;
  const FileResult result = m_editor.LoadFromFile(path, &ends);
  if (showBusy) showBusy(false);
  if (!result.Ok()) {
    m_ui.ShowError(MessageId::TextFileOpenFailed, FailureText("Error opening ", path, result));
    return false;
  }
  NewDocument(path);
  lineEnds = ends;
  m_ui.EditorChanged();
  return true;
}

bool EditorFlow::WriteFile(const std::string& path) {
  if (savesAsUtf8 && m_ui.Ask(MessageKind::Information, MessageId::TextSavedAsUtf8, kSavedAsUtf8,
                              {Button::Ok, Button::Cancel}) != Button::Ok)
    return false;
  const FileResult result = m_editor.SaveToFile(path, lineEnds);
  if (!result.Ok()) {
    m_ui.ShowError(MessageId::TextFileWriteFailed, FailureText("Error writing ", path, result));
    return false;
  }
  fileName = path;
  savesAsUtf8 = false;
  return true;
}

void EditorFlow::TakeDirectory(const FileDialogReply& reply) {
  if (!reply.directory.empty()) m_settings.LastDir = reply.directory;
}

std::vector<std::string> PrintLines(const TextBuffer& text) {
  std::vector<std::string> lines;
  const std::size_t count = text.WrappedLineCount();
  lines.reserve(count);
  for (std::size_t n = 1; n <= count; ++n) {
    std::string line = text.WrappedLine(n);
    if (line.size() > kPrintWidth) line.resize(kPrintWidth);
    lines.push_back(kPrintMargin + line);
  }
  return lines;
}

}  // namespace tamrel::app
