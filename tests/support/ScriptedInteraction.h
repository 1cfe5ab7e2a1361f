// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted stand-in for the user: answers the flows' requests from a queue of expected
// requests and records every request. An unexpected request, a request that does not match
// the next expectation, or an expectation left unused fails the test.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Interaction.h"

namespace tamrel::test {

class ScriptedInteraction : public app::Interaction {
 public:
  ~ScriptedInteraction() override;

  // Lenient: requests beyond the script are answered (first button, cancelled dialogs, no
  // cancel) and only recorded. For hostile-input tests, whose message sequence varies.
  bool lenient = false;

  // Expect a message box of this kind with exactly this text; answer with the button.
  ScriptedInteraction& ExpectMessage(app::MessageKind kind, std::string text, app::Button answer = app::Button::Ok);
  // The same, and the message's identity, which the front ends act on, must be this one.
  ScriptedInteraction& ExpectMessage(app::MessageKind kind, app::MessageId id, std::string text,
                                     app::Button answer = app::Button::Ok);
  ScriptedInteraction& ExpectError(std::string text) { return ExpectMessage(app::MessageKind::Error, std::move(text)); }
  ScriptedInteraction& ExpectWarning(std::string text) {
    return ExpectMessage(app::MessageKind::Warning, std::move(text));
  }
  ScriptedInteraction& ExpectInformation(std::string text) {
    return ExpectMessage(app::MessageKind::Information, std::move(text));
  }
  // Expect a file dialog with this title; answer with a path (nullopt: cancelled) and the
  // directory the user ended in.
  ScriptedInteraction& ExpectFileDialog(std::string title, std::optional<std::string> path, std::string directory = {});
  // Expect the big-number progress window; cancel once the meter has been set cancelAfter times.
  ScriptedInteraction& ExpectBigNumProgress(std::string caption, std::string detail,
                                            std::optional<int> cancelAfter = std::nullopt);

  // Expect the byte-wise progress window with this caption; cancel once the meters have
  // been set cancelAfter times.
  ScriptedInteraction& ExpectByteProgress(std::string caption, std::optional<int> cancelAfter = std::nullopt);

  app::Button Message(const app::MessageRequest& request) override;
  app::FileDialogReply ChooseFile(const app::FileDialogRequest& request) override;
  std::unique_ptr<app::BigNumProgressWindow> ShowBigNumProgress(const std::string& caption,
                                                                const std::string& detail) override;
  std::unique_ptr<app::ByteProgressWindow> ShowByteProgress(const std::string& caption) override;
  void EditorChanged() override { ++editorChanges; }
  void SetEditorFileName(const std::string& name) override { editorFileName = name; }
  std::optional<std::string> ClipboardText() override { return clipboard; }
  bool SetClipboardText(const std::string& text) override {
    if (clipboardRefuses) return false;
    clipboard = text;
    return true;
  }

  // Every request in order, as "Error: text", "File: title", "Progress: caption | detail".
  std::vector<std::string> log;
  // The file dialog requests in order, for checking their set-up.
  std::vector<app::FileDialogRequest> fileDialogs;
  // Meter values set on big-number progress windows, in order.
  std::vector<int> meters;
  int editorChanges = 0;
  std::string editorFileName;
  std::optional<std::string> clipboard;
  bool clipboardRefuses = false;
  // Byte progress: every caption and detail set, and every (current, all) meter pair.
  std::vector<std::string> progressTexts;
  std::vector<std::pair<int, int>> byteMeters;

 private:
  struct Expectation {
    enum class Type {
      Message,
      File,
      Progress,
      ByteProgress,
    };
    Type type = Type::Message;
    app::MessageKind kind{};
    std::optional<app::MessageId> id;  // a message's identity, when the script names it
    std::string text;                  // message text, dialog title or progress caption
    std::string detail;                // progress detail
    app::Button answer = app::Button::Ok;
    std::optional<std::string> path;
    std::string directory;
    std::optional<int> cancelAfter;
  };
  std::optional<Expectation> Next(Expectation::Type type, const std::string& what);

  std::deque<Expectation> m_script;
};

std::string KindName(app::MessageKind kind);

}  // namespace tamrel::test
