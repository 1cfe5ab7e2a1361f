// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted stand-in for the user.
#include "ScriptedInteraction.h"

#include <gtest/gtest.h>

namespace tamrel::test {

namespace {

// Appends every meter value to the interaction's shared `meters` and reports cancel once SetMeter
// has been called cancelAfter times. With cancelAfter 2, CancelRequested is false after one call
// and true after the second. With nullopt it never cancels.
class ScriptedProgress : public app::BigNumProgressWindow {
 public:
  ScriptedProgress(std::vector<int>& meters, std::optional<int> cancelAfter)
      : m_meters(meters), m_cancelAfter(cancelAfter) {}
  void SetMeter(int percent) override {
    m_meters.push_back(percent);
    ++m_sets;
  }
  bool CancelRequested() override { return m_cancelAfter && m_sets >= *m_cancelAfter; }

 private:
  // Refers to a vector owned by the ScriptedInteraction, so the window must not outlive it.
  std::vector<int>& m_meters;
  std::optional<int> m_cancelAfter;
  int m_sets = 0;
};

// Writes into the owner's progressTexts and byteMeters. Only SetMeters counts toward cancelling;
// captions and details do not.
class ScriptedByteProgress : public app::ByteProgressWindow {
 public:
  ScriptedByteProgress(ScriptedInteraction& owner, std::optional<int> cancelAfter)
      : m_owner(owner), m_cancelAfter(cancelAfter) {}
  void SetCaption(const std::string& caption) override { m_owner.progressTexts.push_back("Caption: " + caption); }
  void SetDetail(const std::string& detail) override { m_owner.progressTexts.push_back("Detail: " + detail); }
  void SetMeters(int current, int all) override {
    m_owner.byteMeters.emplace_back(current, all);
    ++m_sets;
  }
  bool CancelRequested() override { return m_cancelAfter && m_sets >= *m_cancelAfter; }

 private:
  // Same lifetime rule: the owning interaction must outlive this window.
  ScriptedInteraction& m_owner;
  std::optional<int> m_cancelAfter;
  int m_sets = 0;
};

}  // namespace

// "?" covers a value outside the listed enumerators. The result forms both the log entry and the
// compared text.
std::string KindName(app::MessageKind kind) {
  switch (kind) {
    case app::MessageKind::Error:
      return "Error";
    case app::MessageKind::Warning:
      return "Warning";
    case app::MessageKind::Information:
      return "Information";
    case app::MessageKind::Confirmation:
      return "Confirmation";
  }
  return "?";
}

// Each expectation still queued fails the test, one failure per item, even when `lenient` is set.
ScriptedInteraction::~ScriptedInteraction() {
  for (const Expectation& e : m_script) ADD_FAILURE() << "expected request never came: " << e.text;
}

ScriptedInteraction& ScriptedInteraction::ExpectMessage(app::MessageKind kind, std::string text, app::Button answer) {
  Expectation e;
  e.type = Expectation::Type::Message;
  e.kind = kind;
  e.text = std::move(text);
  e.answer = answer;
  m_script.push_back(std::move(e));
  return *this;
}

// Reuses the plain overload, then tags the entry it just appended.
ScriptedInteraction& ScriptedInteraction::ExpectMessage(app::MessageKind kind, app::MessageId id, std::string text,
                                                        app::Button answer) {
  ExpectMessage(kind, std::move(text), answer);
  m_script.back().id = id;
  return *this;
}

// An empty directory means ChooseFile answers with the request's own initial directory.
ScriptedInteraction& ScriptedInteraction::ExpectFileDialog(std::string title, std::optional<std::string> path,
                                                           std::string directory) {
  Expectation e;
  e.type = Expectation::Type::File;
  e.text = std::move(title);
  e.path = std::move(path);
  e.directory = std::move(directory);
  m_script.push_back(std::move(e));
  return *this;
}

ScriptedInteraction& ScriptedInteraction::ExpectBigNumProgress(std::string caption, std::string detail,
                                                               std::optional<int> cancelAfter) {
  Expectation e;
  e.type = Expectation::Type::Progress;
  e.text = std::move(caption);
  e.detail = std::move(detail);
  e.cancelAfter = cancelAfter;
  m_script.push_back(std::move(e));
  return *this;
}

ScriptedInteraction& ScriptedInteraction::ExpectByteProgress(std::string caption, std::optional<int> cancelAfter) {
  Expectation e;
  e.type = Expectation::Type::ByteProgress;
  e.text = std::move(caption);
  e.cancelAfter = cancelAfter;
  m_script.push_back(std::move(e));
  return *this;
}

// Logging comes before matching, so unscripted requests are still recorded. With no matching
// expectation the window never cancels.
std::unique_ptr<app::ByteProgressWindow> ScriptedInteraction::ShowByteProgress(const std::string& caption) {
  const std::string entry = "Byte progress: " + caption;
  log.push_back(entry);
  const auto e = Next(Expectation::Type::ByteProgress, entry);
  if (!e) return std::make_unique<ScriptedByteProgress>(*this, std::nullopt);
  // Comparing the full entry puts the whole text into the failure message.
  EXPECT_EQ(entry, "Byte progress: " + e->text);
  return std::make_unique<ScriptedByteProgress>(*this, e->cancelAfter);
}

// The front expectation is popped whether or not it matches. A wrong type therefore consumes it
// and fails the test, and the rest of the script stays aligned with the requests that follow.
// `lenient` only silences requests arriving after the script is used up, not mismatches.
std::optional<ScriptedInteraction::Expectation> ScriptedInteraction::Next(Expectation::Type type,
                                                                          const std::string& what) {
  if (m_script.empty()) {
    if (!lenient) ADD_FAILURE() << "unexpected request: " << what;
    return std::nullopt;
  }
  Expectation e = m_script.front();
  m_script.pop_front();
  if (e.type != type) {
    ADD_FAILURE() << "request " << what << " came where the script expected: " << e.text;
    return std::nullopt;
  }
  return e;
}

app::Button ScriptedInteraction::Message(const app::MessageRequest& request) {
  const std::string entry = KindName(request.kind) + ": " + request.text;
  log.push_back(entry);
  const auto e = Next(Expectation::Type::Message, entry);
  // Unscripted answer: the first button offered, or Ok when the request lists none.
  if (!e) return request.buttons.empty() ? app::Button::Ok : request.buttons.front();
  EXPECT_EQ(entry, KindName(e->kind) + ": " + e->text);
  // The identity is checked only when the script named one.
  if (e->id) {
    EXPECT_EQ(static_cast<int>(request.id), static_cast<int>(*e->id)) << "the identity of " << entry;
  }
  return e->answer;
}

app::FileDialogReply ScriptedInteraction::ChooseFile(const app::FileDialogRequest& request) {
  log.push_back("File: " + request.title);
  // Recorded before matching, so unexpected dialogs can still be inspected.
  fileDialogs.push_back(request);
  const auto e = Next(Expectation::Type::File, "File: " + request.title);
  // Unscripted dialogs count as cancelled and leave the directory as it was.
  if (!e) return {std::nullopt, request.initialDirectory};
  EXPECT_EQ(request.title, e->text);
  // An empty scripted directory keeps the request's initial one.
  return {e->path, e->directory.empty() ? request.initialDirectory : e->directory};
}

std::unique_ptr<app::BigNumProgressWindow> ScriptedInteraction::ShowBigNumProgress(const std::string& caption,
                                                                                   const std::string& detail) {
  const std::string entry = "Progress: " + caption + " | " + detail;
  log.push_back(entry);
  const auto e = Next(Expectation::Type::Progress, entry);
  // Unscripted progress windows never cancel.
  if (!e) return std::make_unique<ScriptedProgress>(meters, std::nullopt);
  EXPECT_EQ(entry, "Progress: " + e->text + " | " + e->detail);
  return std::make_unique<ScriptedProgress>(meters, e->cancelAfter);
}

}  // namespace tamrel::test
