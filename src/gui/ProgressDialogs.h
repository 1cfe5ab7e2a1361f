// SPDX-License-Identifier: GPL-3.0-or-later
// The two progress windows and the cancel flags they carry: gauge (Tgauge, two meters, for
// work through bytes; its abort flag) and DHForm (TDHForm, one meter, for modular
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
class ProgressForm : public FramedDialog {
  Q_OBJECT

 public:
  explicit ProgressForm(QWidget* parent = nullptr) : FramedDialog(parent) {}

  // The protocol's end: enables the main window and closes the window.
  void Finish();
  void reject() override {}

 protected:
  // Disables the main window, sets the caption and shows the window.
  void Begin(QWidget* mainWindow, const QString& caption);

 private:
  QPointer<QWidget> m_mainWindow;
};

class Tgauge : public ProgressForm {
  Q_OBJECT

 public:
  explicit Tgauge(QWidget* parent = nullptr);

  // The protocol's start: clears the abort flag, disables the main window, sets the caption,
  // empties the detail line, sets both meters to 0 and shows the window.
  void Start(QWidget* mainWindow, const QString& caption);
  void SetDetail(const QString& detail);
  void SetMeters(int currentPercent, int allPercent);
  bool Abort() const { return m_abort; }

 private:
  void BitBtn1Click();

  bool m_abort = false;
  QLabel* m_panel1 = nullptr;
  QProgressBar* m_meter1 = nullptr;
  QProgressBar* m_meter2 = nullptr;
  QPushButton* m_bitBtn1 = nullptr;
};

class TDHForm : public ProgressForm {
  Q_OBJECT

 public:
  explicit TDHForm(QWidget* parent = nullptr);

  // The protocol's start: disables the main window, sets caption and detail line, sets the
  // meter to 0, shows the window and clears CancelRequested.
  void Start(QWidget* mainWindow, const QString& caption, const QString& detail);
  void SetMeter(int percent);
  bool CancelRequested() const { return m_cancelRequested; }

 private:
  bool m_cancelRequested = false;
  QLabel* m_panel1 = nullptr;
  QProgressBar* m_dhMeter = nullptr;
  QPushButton* m_bitBtn1 = nullptr;
};

// gauge as the flows see it: open from construction to destruction.
class GaugeProgress : public app::ByteProgressWindow {
 public:
  GaugeProgress(Tgauge& form, QWidget* mainWindow, const std::string& caption);
  ~GaugeProgress() override;
  GaugeProgress(const GaugeProgress&) = delete;
  GaugeProgress& operator=(const GaugeProgress&) = delete;

  void SetCaption(const std::string& caption) override;
  void SetDetail(const std::string& detail) override;
  void SetMeters(int currentPercent, int allPercent) override;
  bool CancelRequested() override;

 private:
  QPointer<Tgauge> m_form;
};

// DHForm as the flows see it: open from construction to destruction.
class DHProgress : public app::BigNumProgressWindow {
 public:
  DHProgress(TDHForm& form, QWidget* mainWindow, const std::string& caption, const std::string& detail);
  ~DHProgress() override;
  DHProgress(const DHProgress&) = delete;
  DHProgress& operator=(const DHProgress&) = delete;

  void SetMeter(int percent) override;
  bool CancelRequested() override;

 private:
  QPointer<TDHForm> m_form;
};

}  // namespace tamrel::gui
