// SPDX-License-Identifier: GPL-3.0-or-later
// The watchers behind ModalDriver.h.
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include <gtest/gtest.h>

namespace tamrel::guitest {

namespace {

// Watches for the window twice over: a Show event catches a window that opens and closes
// within one piece of work (a short progress window), polling one that is already open.
class ShowWatcher : public QObject {
 public:
  // The watcher owns itself: WhenShown creates it with no parent, and it deletes itself with
  // deleteLater once it has fired or timed out. From construction on, the application-wide filter
  // sees every Show event and the 5 ms timer checks the open windows, both while the event loop
  // runs.
  ShowWatcher(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action, std::string what,
              int timeoutMs)
      : m_match(std::move(match)), m_action(std::move(action)), m_what(std::move(what)), m_timeoutMs(timeoutMs) {
    m_clock.start();
    qApp->installEventFilter(this);
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ShowWatcher::Poll);
    m_timer.start();
  }

  // Returning false lets the Show event go on to the widget as usual. Only top-level windows
  // count. The m_fired check matters because deleteLater delays destruction, so further Show
  // events can still arrive after the watcher has fired.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && !m_fired) {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget && widget->isWindow() && m_match(widget)) Fire(widget);
    }
    return false;
  }

 private:
  // Catches a matching window that was already visible before the watcher was armed, which no Show
  // event would report. The timeout is measured from construction by m_clock, not from the first
  // poll.
  void Poll() {
    if (m_fired) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && m_match(w)) {
        Fire(w);
        return;
      }
    }
    if (m_clock.elapsed() > m_timeoutMs) {
      m_fired = true;
      ADD_FAILURE() << "never shown: " << m_what;
      // Closes stacked modal windows from the active one outward, so nothing stays blocking the
      // test. If the same window is still the active modal after reject or close, the loop stops
      // instead of spinning forever.
      while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
        if (QApplication::activeModalWidget() == modal) break;
      }
      // m_fired already makes any later Poll return at once; deleteLater then destroys the member
      // timer with the object.
      deleteLater();
    }
  }

  // The action runs from the event loop once the window has finished showing (for a modal
  // dialog: inside its own loop).
  void Fire(QWidget* widget) {
    // m_fired is set first so that a Show event and a poll in the same turn cannot run the action
    // twice.
    m_fired = true;
    m_timer.stop();
    qApp->removeEventFilter(this);
    // QPointer turns null if the window is destroyed before the queued call runs, and the action
    // is then skipped. The action is copied because the watcher itself may already be deleted when
    // the lambda runs.
    QPointer<QWidget> target(widget);
    auto action = m_action;
    QTimer::singleShot(0, qApp, [target, action]() {
      if (target) action(target);
    });
    deleteLater();
  }

  std::function<bool(QWidget*)> m_match;
  std::function<void(QWidget*)> m_action;
  std::string m_what;
  int m_timeoutMs;
  QElapsedTimer m_clock;
  QTimer m_timer;
  bool m_fired = false;
};

}  // namespace

// Returns at once. The watcher keeps itself alive until it fires or times out.
void WhenShown(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action, const std::string& what,
               int timeoutMs) {
  new ShowWatcher(std::move(match), std::move(action), what, timeoutMs);
}

// Builds a chain: the watcher for the first message arms the watcher for the rest from inside its
// action. For {A, B, C}, showing A arms a watcher for B carrying [C], and only then is A's button
// clicked. An empty list arms nothing.
void AnswerMessages(std::vector<ExpectedMessage> messages) {
  if (messages.empty()) return;
  ExpectedMessage first = messages.front();
  messages.erase(messages.begin());
  WhenShown<QMessageBox>(
      [first, rest = std::move(messages)](QMessageBox& box) {
        EXPECT_EQ(first.text, box.text().toStdString());
        AnswerMessages(rest);  // armed before this box closes, so a box right after is caught
        QAbstractButton* button = box.button(first.button);
        // The box is rejected so the test is not left blocked. The watcher for the following
        // messages is already armed at this point.
        if (!button) {
          ADD_FAILURE() << "message box without the wanted button: " << box.text().toStdString();
          box.reject();
          return;
        }
        if (first.isDefault) {
          EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), button) << first.text;
        }
        button->click();
      },
      "message \"" + first.text + "\"");
}

void AnswerMessage(const std::string& text, QMessageBox::StandardButton button) { AnswerMessages({{text, button}}); }

// Ticks every 100 ms. A modal window that stays the active one for 150 ticks in a row (about 15 s)
// is failed and closed. Any change of the active modal, including to none, restarts the count. The
// timer has no parent and is deleted in the destructor, which also ends this connection that
// captures this.
UnansweredWindowWatchdog::UnansweredWindowWatchdog() : m_timer(new QTimer) {
  m_timer->setInterval(100);
  QObject::connect(m_timer, &QTimer::timeout, [this]() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != m_seen) {
      m_seen = modal;
      m_ticks = 0;
      return;
    }
    // With no modal window open nothing is counted.
    if (!modal || ++m_ticks < 150) return;
    auto* box = qobject_cast<QMessageBox*>(modal);
    ADD_FAILURE() << "nobody answered " << modal->metaObject()->className() << " "
                  << (box ? box->text().toStdString() : modal->windowTitle().toStdString());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  });
  m_timer->start();
}

UnansweredWindowWatchdog::~UnansweredWindowWatchdog() { delete m_timer; }

// done is checked before any events run, so a condition that already holds returns true at once.
// Each round processes events for at most 10 ms, and the time limit is only checked after done has
// failed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace tamrel::guitest
