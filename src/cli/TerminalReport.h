// SPDX-License-Identifier: GPL-3.0-or-later
// What the tool says besides its data: the flows' errors and warnings on standard error, result
// lines on standard output (standard error when that carries data), the tool's own failures and
// remarks, and the success line held back until the data is out. It decides nothing from what a
// message says: messages are told apart by their identity.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "app/Interaction.h"
#include "cli/ProgressLine.h"

namespace tamrel::cli {

// How much the tool says besides its data and errors.
struct OutputOptions {
  bool quiet = false;    // -q: errors only; no warnings, results or progress
  bool verbose = false;  // -v: each file's outcome as well
  bool progress = true;  // false with --no-progress
};

// What a report said, kept instead of printed: one run among several whose reports are told
// one after the other.
struct Transcript {
  std::string out;
  std::string err;
};

class TerminalReport {
 public:
  // line: the progress line, cleared before anything is said.
  TerminalReport(OutputOptions output, ProgressLine& line);

  const OutputOptions& Output() const { return m_output; }

  bool messagesToStderr = false;  // standard output carries a file's bytes or a JSON document
  // --stdout: a failed write of the bytes is told once, as the tool's write error at the end.
  bool dataOnStdout = false;
  // "n files decrypted." and "n keys exported." are kept back until ReleaseSuccessLine: they
  // may only follow the data.
  bool holdSuccessLine = false;
  void ReleaseSuccessLine();
  // When set, every line goes here instead of to standard output or standard error.
  Transcript* transcript = nullptr;
  // The passwords are lines tried in turn: a wrong one is not told, the run's end says it.
  bool wrongTriesUntold = false;
  void ToStderr(const std::string& line) const;

  // The file a failure of this kind is about, as the user named it (for creating and writing
  // the outputs of a run, their directory). A failure of the system with an errno is then told
  // as "t3decrypt-cli: cannot open 'x.tmr': No such file or directory"; without a name, or
  // without an errno, the system's message is shown as it is.
  void NameFile(app::MessageId id, std::string path);
  // The file of a run being worked on, which failures in the named directory are about.
  std::string& CurrentFile() { return m_currentFile; }

  // A failure of the tool itself, not a message of the system (an option that names a key the
  // container does not hold, a password that cannot be had, ...): printed, and kept so the
  // command's status can tell it from a Cancel the flow saw because of it.
  void Fail(app::Error error);
  const std::optional<app::Error>& Failure() const { return m_failure; }
  // A remark of the tool's own on standard error, after what the flow said (not a failure of its own).
  void Tell(const std::string& text);

  // Shows an error, warning or information message and gives its answer; nullopt for a
  // question, which is not this object's to answer.
  std::optional<app::Button> Show(const app::MessageRequest& request);

 private:
  // An error message as the terminal shows it.
  std::string ErrorText(app::MessageId id, const std::string& text, int systemError) const;
  // A result line: on standard output, or standard error when that carries data.
  void ShowResult(const std::string& text);
  void ToStdout(const std::string& line) const;

  OutputOptions m_output;
  ProgressLine& m_progressLine;
  std::map<app::MessageId, std::string> m_namedFiles;
  std::string m_currentFile;
  std::optional<app::Error> m_failure;
  std::optional<std::string> m_heldSuccessLine;
};

// A system text for the terminal: a "\r" after the end of a sentence starts a new line; one
// within a sentence only wrapped the text for a message box and becomes a space.
std::string AsLines(const std::string& text);

// A message as the terminal shows it: AsLines, and the few texts that speak of the desktop
// program's windows said for the terminal.
std::string TerminalText(app::MessageId id, const std::string& text);

}  // namespace tamrel::cli
