// SPDX-License-Identifier: GPL-3.0-or-later
// Drives windows that block the test inside their own event loop (modal dialogs, message
// boxes, progress windows): a watcher runs from the event loop, waits for a visible top-level
// window of the wanted type and acts on it. A window that never comes fails the test, and
// whatever modal window is still open then is rejected, so a test never hangs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamrel::guitest {

// Runs `action` once, on the first visible top-level widget that `match` accepts; polls every
// few milliseconds while the event loop runs. Returns at once; the action runs later.
void WhenShown(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action, const std::string& what,
               int timeoutMs = 20000);

template <class T>
void WhenShown(std::function<void(T&)> action, const std::string& what, int timeoutMs = 20000) {
  WhenShown([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
            [action](QWidget* w) { action(*qobject_cast<T*>(w)); }, what, timeoutMs);
}

// The visible top-level widget of type T, or null.
template <class T>
T* FindShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// One expected message box: its text (line breaks as "\n") and the button to press.
struct ExpectedMessage {
  std::string text;
  QMessageBox::StandardButton button = QMessageBox::Ok;
  bool isDefault = false;  // also check that the button is the one Enter presses
};

// Answers the next message boxes in order, checking each text; the chain of answers is set
// up before the action that shows them.
void AnswerMessages(std::vector<ExpectedMessage> messages);
void AnswerMessage(const std::string& text, QMessageBox::StandardButton button = QMessageBox::Ok);

// Fails the running test and closes a modal window that nobody answers for 15 seconds, so an
// unexpected window ends a test instead of hanging the program. One lives for the whole run.
class UnansweredWindowWatchdog {
 public:
  UnansweredWindowWatchdog();
  ~UnansweredWindowWatchdog();

 private:
  QTimer* m_timer;
  QWidget* m_seen = nullptr;
  int m_ticks = 0;
};

// Lets events run until `done` holds or the time is up; false on timeout.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000);

// Finds a child by object name and type; fails the test (and returns null) when absent.
template <class T>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(QString::fromLatin1(name));
  if (!child) ADD_FAILURE() << "no child " << name;
  return child;
}

}  // namespace tamrel::guitest
