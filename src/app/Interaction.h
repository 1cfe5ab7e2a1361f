// SPDX-License-Identifier: GPL-3.0-or-later
// The interaction interface: how a flow asks and tells the user, without knowing whether a
// window, a terminal or a test script answers. The GUI, the CLI and the tests implement it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Error.h"
#include "app/MessageId.h"

namespace tamrel::app {

enum class MessageKind {
  Error,
  Warning,
  Information,
  Confirmation,
};

enum class Button {
  Ok,
  Cancel,
  Yes,
  No,
  All,
};

// A modal message box. In text, "\r" is a line break. The identity tells code what the message
// says; the text is for people.
struct MessageRequest {
  MessageKind kind = MessageKind::Information;
  MessageId id = MessageId::Unspecified;
  std::string text;
  std::vector<Button> buttons{Button::Ok};
  int systemError = 0;  // errno of the failure an error message reports, 0 when none

  bool Offers(Button button) const { return std::find(buttons.begin(), buttons.end(), button) != buttons.end(); }
};

struct FileDialogRequest {
  enum class Mode {
    Open,
    Save,
  };
  Mode mode = Mode::Open;
  std::string title;
  std::string defaultExtension;  // without the dot, e.g. "tpk"
  std::string presetName;
  std::string filter;            // "Description|pattern|Description|pattern|"
  std::string initialDirectory;  // where the dialog opens; may not exist
  bool promptOverwrite = false;  // ask before an existing file is replaced
  bool mustExist = false;
};

struct FileDialogReply {
  std::optional<std::string> path;  // absolute path of the chosen file; empty when cancelled
  std::string directory;            // the directory the user ended in, also when cancelled
};

// The big-number progress window: one meter, a detail line and Cancel. Open while the
// object lives; the main window stays disabled meanwhile.
class BigNumProgressWindow {
 public:
  virtual ~BigNumProgressWindow() = default;
  virtual void SetMeter(int percent) = 0;
  // Lets pending events run, then tells whether Cancel was pressed.
  virtual bool CancelRequested() = 0;
};

// The byte-wise progress window: a detail line, a meter for the current file and one for
// all the work, and Cancel. Open while the object lives; the main window stays disabled.
class ByteProgressWindow {
 public:
  virtual ~ByteProgressWindow() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetDetail(const std::string& detail) = 0;
  virtual void SetMeters(int currentPercent, int allPercent) = 0;
  // The run's bytes written so far of all it will write, for a window that shows amounts, a
  // rate or the time left; the meters above carry the same progress in percent.
  virtual void SetBytes(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
  // Lets pending events run, then tells whether Cancel was pressed.
  virtual bool CancelRequested() = 0;
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // Shows a message box and returns the button pressed (the first one for a single button).
  virtual Button Message(const MessageRequest& request) = 0;
  virtual FileDialogReply ChooseFile(const FileDialogRequest& request) = 0;
  virtual std::unique_ptr<BigNumProgressWindow> ShowBigNumProgress(const std::string& caption,
                                                                   const std::string& detail) = 0;
  virtual std::unique_ptr<ByteProgressWindow> ShowByteProgress(const std::string& caption) = 0;
  // The editor page's text changed through a flow: redraw it.
  virtual void EditorChanged() {}
  // The editor page now shows a text that came from this file name.
  virtual void SetEditorFileName(const std::string& /*name*/) {}
  // The clipboard's text, or nullopt when it holds none.
  virtual std::optional<std::string> ClipboardText() = 0;
  // Places text on the clipboard; false when the clipboard refuses it.
  virtual bool SetClipboardText(const std::string& text) = 0;
  // Waits while letting events run, so final figures can be seen.
  virtual void Pause(int /*milliseconds*/) {}

  void ShowError(MessageId id, const std::string& text) { Message({MessageKind::Error, id, text, {Button::Ok}}); }
  // A Cancel (a stop the user asked for) has no message and shows nothing.
  void ShowError(const Error& error) {
    if (error.code == ErrorCode::Cancelled && error.message.empty()) return;
    Message({MessageKind::Error, error.id, error.message, {Button::Ok}, error.systemError});
  }
  void ShowWarning(MessageId id, const std::string& text) { Message({MessageKind::Warning, id, text, {Button::Ok}}); }
  void ShowInformation(MessageId id, const std::string& text) {
    Message({MessageKind::Information, id, text, {Button::Ok}});
  }
  // Asks a question; returns the button pressed.
  Button Ask(MessageKind kind, MessageId id, const std::string& text, std::vector<Button> buttons) {
    return Message({kind, id, text, std::move(buttons)});
  }
};

// "N key" + "s" unless N is exactly 1: the plural rule of every count in messages.
std::string CountText(long long count, const std::string& noun);

}  // namespace tamrel::app
