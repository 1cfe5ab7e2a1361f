// SPDX-License-Identifier: GPL-3.0-or-later
// The two progress windows and the cancel flags they carry: ByteProgressDialog (two meters, for
// work through bytes; its abort flag) and BigNumProgressDialog (one meter, for modular
// exponentiations; its CancelRequested), and the adapters through which the flows use them.
#pragma once

#include <QDialog>

#include <QPointer>
#include <string>
#include "gui/DialogFrame.h"

#include "app/Interaction.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tamrel::gui {

// What both windows share: shown without being modal while the main window is disabled,
// centred, and closed only by their user (Esc does nothing: Cancel is the way out).
class ProgressDialog : public FramedDialog {
  Q_OBJECT

 public:
  explicit ProgressDialog(QWidget* parent = nullptr) : FramedDialog(parent) {}

  // The protocol's end: enables the main window and closes the window.
  void Finish();
  void reject() override {}

 protected:
  // Disables the main window, sets the caption and shows the window.
  void Begin(QWidget* mainWindow, const QString& caption);

 private:
  QPointer<QWidget> m_mainWindow;
};

class ByteProgressDialog : public ProgressDialog {
  Q_OBJECT

 public:
  explicit ByteProgressDialog(QWidget* parent = nullptr);

  // The protocol's start: clears the abort flag, disables the main window, sets the caption,
  // empties the detail line, sets both meters to 0 and shows the window.
  void Start(QWidget* mainWindow, const QString& caption);
  void SetDetail(const QString& detail);
  void SetMeters(int currentPercent, int allPercent);
  bool Abort() const { return m_abort; }

 private:
  void onCancelClicked();

  bool m_abort = false;
  QLabel* m_detail = nullptr;
  QProgressBar* m_fileMeter = nullptr;
  QProgressBar* m_allMeter = nullptr;
  QPushButton* m_cancelButton = nullptr;
};

class BigNumProgressDialog : public ProgressDialog {
  Q_OBJECT

 public:
  explicit BigNumProgressDialog(QWidget* parent = nullptr);

  // The protocol's start: disables the main window, sets caption and detail line, sets the
  // meter to 0, shows the window and clears CancelRequested.
  void Start(QWidget* mainWindow, const QString& caption, const QString& detail);
  void SetMeter(int percent);
  bool CancelRequested() const { return m_cancelRequested; }

 private:
  bool m_cancelRequested = false;
  QLabel* m_detail = nullptr;
  QProgressBar* m_meter = nullptr;
  QPushButton* m_cancelButton = nullptr;
};

// The byte-wise progress window as the flows see it: open from construction to destruction.
class ByteProgress : public app::ByteProgressWindow {
 public:
  ByteProgress(ByteProgressDialog& form, QWidget* mainWindow, const std::string& caption);
  ~ByteProgress() override;
  ByteProgress(const ByteProgress&) = delete;
  ByteProgress& operator=(const ByteProgress&) = delete;

  void SetCaption(const std::string& caption) override;
  void SetDetail(const std::string& detail) override;
  void SetMeters(int currentPercent, int allPercent) override;
  bool CancelRequested() override;

 private:
  QPointer<ByteProgressDialog> m_form;
};

// The big-number progress window as the flows see it: open from construction to destruction.
class BigNumProgress : public app::BigNumProgressWindow {
 public:
  BigNumProgress(BigNumProgressDialog& form, QWidget* mainWindow, const std::string& caption,
                 const std::string& detail);
  ~BigNumProgress() override;
  BigNumProgress(const BigNumProgress&) = delete;
  BigNumProgress& operator=(const BigNumProgress&) = delete;

  void SetMeter(int percent) override;
  bool CancelRequested() override;

 private:
  QPointer<BigNumProgressDialog> m_form;
};

}  // namespace tamrel::gui
