// SPDX-License-Identifier: GPL-3.0-or-later
// Messages, failures and results as the terminal shows them.
#include "cli/TerminalReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "app/ReadOnlyFile.h"
#include "cli/Diagnostics.h"
#include "cli/Signals.h"
#include "cli/StandardOutput.h"

namespace tamrel::cli {

namespace {

// What failed, for the failures of the system that are about one file. inDirectory: the name
// given is a directory, and the file is the one being worked on in it.
struct FileFailure {
  app::MessageId id;
  const char* what;
  bool inDirectory;
};
constexpr FileFailure kFileFailures[] = {
    {app::MessageId::ContainerOpenFailed, "cannot open", false},
    {app::MessageId::KeyRingOpenFailed, "cannot open", false},
    {app::MessageId::TextFileOpenFailed, "cannot open", false},
    {app::MessageId::TextFileReadFailed, "cannot read", false},
    {app::MessageId::DocumentOpenFailed, "cannot open", false},
    {app::MessageId::OutputCreateFailed, "cannot create", true},
    {app::MessageId::WriteFailed, "cannot write", true},
    {app::MessageId::TemporaryFileFailed, "cannot write a temporary file in", false},
};

}  // namespace

std::string AsLines(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\r') continue;
    const bool sentenceEnds = i > 0 && (out[i - 1] == '.' || out[i - 1] == '?' || out[i - 1] == '!');
    out[i] = sentenceEnds ? '\n' : ' ';
  }
  return out;
}
std::string TerminalText(app::MessageId id, const std::string& text) {
  switch (id) {
    case app::MessageId::OnlyOneFileForText:  // --stdout takes the editor's and clipboard's place
      return "Only 1 file at a time can be decrypted to standard output.";
    case app::MessageId::KeysCopiedToEditor: {  // the key blocks went to the output, not an editor
      const std::string_view editor = " copied to editor.";
      if (text.ends_with(editor)) return text.substr(0, text.size() - editor.size()) + " exported.";
      break;
    }
    default:
      break;
  }
  return AsLines(text);
}

TerminalReport::TerminalReport(OutputOptions output, ProgressLine& line) : m_output(output), m_progressLine(line) {
  // Keeping a pipe's input fails for a reason of the temporary directory, not of the input.
  NameFile(app::MessageId::TemporaryFileFailed, app::ReadOnlyFile::TemporaryDirectory());
}

void TerminalReport::NameFile(app::MessageId id, std::string path) { m_namedFiles[id] = std::move(path); }

std::string TerminalReport::ErrorText(app::MessageId id, const std::string& text, int systemError) const {
  const auto named = m_namedFiles.find(id);
  if (systemError == 0 || named == m_namedFiles.end()) return TerminalText(id, text);
  for (const FileFailure& failure : kFileFailures) {
    if (failure.id != id || (failure.inDirectory && m_currentFile.empty())) continue;
    std::string path = named->second;
    if (failure.inDirectory)
      path = path == "." ? m_currentFile : (std::filesystem::path(path) / m_currentFile).string();
    return Diagnostic(std::string(failure.what) + " " + Quoted(path) + ": " + std::strerror(systemError));
  }
  return TerminalText(id, text);
}

void TerminalReport::Fail(app::Error error) {
  m_progressLine.Clear();
  // The tool's own failures carry its name; the system's messages are shown as they are.
  const std::string text = error.id == app::MessageId::Unspecified
                               ? Diagnostic(error.message)
                               : ErrorText(error.id, error.message, error.systemError);
  ToStderr(text);
  if (!m_failure) m_failure = std::move(error);
}

void TerminalReport::Tell(const std::string& text) {
  m_progressLine.Clear();
  ToStderr(Diagnostic(text));
}

void TerminalReport::ShowResult(const std::string& text) {
  if (m_output.quiet) return;
  m_progressLine.Clear();
  if (messagesToStderr)
    ToStderr(AsLines(text));
  else
    ToStdout(AsLines(text));
}

void TerminalReport::ToStderr(const std::string& line) const {
  if (transcript != nullptr)
    transcript->err += line + '\n';
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

void TerminalReport::ToStdout(const std::string& line) const {
  if (transcript != nullptr)
    transcript->out += line + '\n';
  else
    WriteOut(line + '\n');
}

void TerminalReport::ReleaseSuccessLine() {
  if (m_heldSuccessLine) ShowResult(*m_heldSuccessLine);
  m_heldSuccessLine.reset();
}

std::optional<app::Button> TerminalReport::Show(const app::MessageRequest& request) {
  m_progressLine.Clear();  // a message or question starts on a line of its own
  switch (request.kind) {
    case app::MessageKind::Error:
      if (dataOnStdout && request.id == app::MessageId::WriteFailed) return request.buttons.front();
      // A read that gave up for a stop signal: the stop is told once, at the end.
      if (Interrupted() && request.systemError == EINTR) return request.buttons.front();
      if (wrongTriesUntold &&
          (request.id == app::MessageId::PasswordIncorrect || request.id == app::MessageId::TrusteePasswordIncorrect))
        return request.buttons.front();
      ToStderr(ErrorText(request.id, request.text, request.systemError));
      return request.buttons.front();
    case app::MessageKind::Warning:
      // A CRC-32 failure is a warning in a window, but a failed check for the exit status.
      if (!m_output.quiet || request.id == app::MessageId::CrcFailure) ToStderr(TerminalText(request.id, request.text));
      return request.buttons.front();
    case app::MessageKind::Information:
      // "OK to go on": running the command with its arguments was the OK.
      if (request.Offers(app::Button::Ok) && request.Offers(app::Button::Cancel)) return app::Button::Ok;
      if (holdSuccessLine &&
          (request.id == app::MessageId::FilesDecrypted || request.id == app::MessageId::KeysCopiedToEditor))
        m_heldSuccessLine = TerminalText(request.id, request.text);
      else
        ShowResult(TerminalText(request.id, request.text));
      return request.buttons.front();
    case app::MessageKind::Confirmation:
      break;
  }
  return std::nullopt;
}

}  // namespace tamrel::cli
