// SPDX-License-Identifier: GPL-3.0-or-later
// The Editor page's flows: the save question, Clear, Open and Save, reading and writing the
// text with their error messages, the status texts and the printed lines.
#include "app/EditorFlow.h"

#include <algorithm>
#include <filesystem>

namespace tamrel::app {

namespace {

// Printed lines are cut to this many characters before the margin is added.
constexpr std::size_t kPrintWidth = 80;
// Each printed line is prefixed with this five-space left margin.
constexpr const char* kPrintMargin = "     ";

// The message shown for a failed open or save of the editor's file: what failed, the file, and
// the system's reason on a line of its own. A failure to keep a pipe's text says so itself.
Error FailureOf(MessageId id, const std::string& what, const std::string& path, const Error& failure) {
  // A temporary-file failure already carries its own message and is passed through unchanged.
  if (failure.id == MessageId::TemporaryFileFailed) return failure;
  std::string text = what + path;
  // "\r" puts the system's reason on its own line, and is added only when a system error number
  // exists, e.g. "Error writing /x/a.txt" followed by the reason.
  if (failure.systemError != 0) text += "\r" + failure.message;
  return Error::Make(ErrorCode::Io, id, std::move(text), failure.systemError);
}

// Shared by QuerySaveEditor and SaveAs; each caller adds its own starting directory, preset name
// and overwrite prompt.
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

Status EditorFlow::QuerySaveEditor() {
  // A blank or unmodified text needs no saving, so the caller goes on.
  if (m_editor.IsBlank() || !m_editor.Modified()) return Ok();
  const Button answer = m_ui.Ask(MessageKind::Confirmation, MessageId::EditorSaveQuestion, kSaveQuestion,
                                 {Button::Yes, Button::No, Button::Cancel});
  if (answer == Button::No) return Ok();
  // Any answer other than Yes or No, such as Cancel, stops the caller's flow.
  if (answer != Button::Yes) return Error::Cancel();

  FileDialogRequest request = SaveRequest();
  // Unlike SaveAs, this dialog presets the whole current fileName and sets no overwrite prompt.
  request.presetName = fileName;
  request.initialDirectory = m_settings.LastDir;
  const FileDialogReply reply = m_ui.ChooseFile(request);
  if (!reply.path) return Error::Cancel();
  // WriteFile has already shown its failure; returning it here also stops the caller's flow.
  if (Status written = WriteFile(*reply.path); !written) return written;
  TakeDirectory(reply);
  return Ok();
}

Status EditorFlow::ClearEditor() {
  // Clearing goes ahead only if the text was saved, the user declined to save, or no save was
  // needed.
  if (Status goOn = QuerySaveEditor(); !goOn) return goOn;
  m_editor.Clear();
  // An empty name marks the text as unnamed, so SaveAs will start in LastDir.
  NewDocument(std::string());
  m_ui.EditorChanged();
  return Ok();
}

void EditorFlow::NewDocument(const std::string& name) {
  fileName = name;
  // Each new document starts with classic line ends and without the UTF-8 notice; documentNumber
  // counts every fresh start.
  lineEnds = LineEnds::Classic;
  savesAsUtf8 = false;
  ++documentNumber;
}

Status EditorFlow::Open() {
  if (Status goOn = QuerySaveEditor(); !goOn) return goOn;
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::Open;
  request.title = "Select a file to open";
  request.filter = kFilter;
  request.initialDirectory = m_settings.LastDir;
  const FileDialogReply reply = m_ui.ChooseFile(request);
  // A cancelled dialog is not an error, and the editor is left as it was.
  if (reply.path)
    if (Status read = ReadFile(*reply.path); !read) return read;
  // The dialog's directory is remembered even when no file was read.
  TakeDirectory(reply);
  return Ok();
}

Status EditorFlow::SaveAs() {
  FileDialogRequest request = SaveRequest();
  request.promptOverwrite = true;
  // Unnamed text starts in the last directory; named text starts beside its file with the file's
  // name preset.
  if (fileName.empty()) {
    request.initialDirectory = m_settings.LastDir;
  } else {
    const std::filesystem::path current(fileName);
    request.initialDirectory = current.parent_path().string();
    request.presetName = current.filename().string();
  }
  const FileDialogReply reply = m_ui.ChooseFile(request);
  if (reply.path)
    if (Status written = WriteFile(*reply.path); !written) return written;
  TakeDirectory(reply);
  return Ok();
}

// Opens a path chosen without a dialog, but still offers to save the current text first.
Status EditorFlow::OpenFile(const std::string& path) {
  if (Status goOn = QuerySaveEditor(); !goOn) return goOn;
  return ReadFile(path);
}

std::string EditorFlow::ModifiedText() const { return m_editor.Modified() ? "modified" : ""; }

std::string EditorFlow::InsertModeText(bool overwrite) { return overwrite ? "overwrite" : "insert"; }

std::string EditorFlow::CaretText(std::size_t paragraph, std::string_view shown, std::size_t offset) const {
  // The offset is clamped to the shown text so that shown[i] below stays in range.
  offset = std::min(offset, shown.size());
  CaretPosition caret{1, 1};
  std::size_t stored = 0;  // characters of `shown` the text stores
  if (paragraph >= 1 && paragraph <= m_editor.ParagraphCount()) {
    stored = std::min(m_editor.Paragraph(paragraph).size(), offset);
    caret = m_editor.LocateCaret(paragraph, stored);
  }
  // Blanks still being typed at the end stay on the caret's wrapped line.
  std::size_t column = caret.column - 1;
  // A tab moves to the next multiple of kTabSize (with 8: column 5 becomes 8, and 8 becomes 16);
  // any other character advances one column.
  for (std::size_t i = stored; i < offset; ++i)
    column = shown[i] == '\t' ? (column / kTabSize + 1) * kTabSize : column + 1;
  // An empty text still shows one (empty) line.
  const std::size_t lines = std::max<std::size_t>(m_editor.WrappedLineCount(), 1);
  return "L: " + std::to_string(caret.line) + " of " + std::to_string(lines) + "  C: " + std::to_string(column + 1);
}

Status EditorFlow::ReadFile(const std::string& path) {
  // showBusy is optional, so it is checked before each call.
  if (showBusy) showBusy(true);
  LineEnds ends = LineEnds::Classic;
  // LoadFromFile reports the file's line ends in `ends`, so a later save writes the same kind
  // back.
  const Status loaded = m_editor.LoadFromFile(path, &ends);
  if (showBusy) showBusy(false);
  if (!loaded) {
    Error failed = FailureOf(MessageId::TextFileOpenFailed, "Error opening ", path, loaded.error());
    m_ui.ShowError(failed);
    return failed;
  }
  // NewDocument resets lineEnds to Classic, so the detected line ends must be applied after it.
  NewDocument(path);
  lineEnds = ends;
  m_ui.EditorChanged();
  return Ok();
}

Status EditorFlow::WriteFile(const std::string& path) {
  // When savesAsUtf8 is set, the user must confirm with Ok before anything is written; any other
  // answer cancels.
  if (savesAsUtf8 && m_ui.Ask(MessageKind::Information, MessageId::TextSavedAsUtf8, kSavedAsUtf8,
                              {Button::Ok, Button::Cancel}) != Button::Ok)
    return Error::Cancel();
  const Status saved = m_editor.SaveToFile(path, lineEnds);
  if (!saved) {
    Error failed = FailureOf(MessageId::TextFileWriteFailed, "Error writing ", path, saved.error());
    m_ui.ShowError(failed);
    return failed;
  }
  // After a successful save, the text is named by the path it was written to, and the UTF-8 notice
  // is not shown again.
  fileName = path;
  savesAsUtf8 = false;
  return Ok();
}

void EditorFlow::TakeDirectory(const FileDialogReply& reply) {
  // An empty directory in the reply leaves LastDir as it was.
  if (!reply.directory.empty()) m_settings.LastDir = reply.directory;
}

// Each wrapped line gives one output line; wrapped lines are numbered from 1.
std::vector<std::string> PrintLines(const TextBuffer& text) {
  std::vector<std::string> lines;
  const std::size_t count = text.WrappedLineCount();
  lines.reserve(count);
  for (std::size_t n = 1; n <= count; ++n) {
    std::string line = text.WrappedLine(n);
    // A 100-character line keeps its first 80 characters and becomes 85 with the margin.
    if (line.size() > kPrintWidth) line.resize(kPrintWidth);
    lines.push_back(kPrintMargin + line);
  }
  return lines;
}

}  // namespace tamrel::app
