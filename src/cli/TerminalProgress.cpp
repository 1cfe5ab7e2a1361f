// SPDX-License-Identifier: GPL-3.0-or-later
// The progress windows of the flows, drawn as the terminal's progress line.
#include "cli/TerminalProgress.h"

#include <algorithm>
#include <chrono>

#include "app/PrintableText.h"
#include "cli/Signals.h"

namespace tamrel::cli {

namespace {

// The caption and detail are made printable once; every SetMeter redraws the shared line, and the
// destructor erases it, which is why copies are forbidden.
class TerminalBigNumProgress : public app::BigNumProgressWindow {
 public:
  TerminalBigNumProgress(ProgressLine& line, const std::string& caption, const std::string& detail) : m_line(line) {
    m_state.caption = app::Printable(caption);
    m_state.detail = app::Printable(detail);
  }
  ~TerminalBigNumProgress() override { m_line.Clear(); }
  TerminalBigNumProgress(const TerminalBigNumProgress&) = delete;
  TerminalBigNumProgress& operator=(const TerminalBigNumProgress&) = delete;

  void SetMeter(int percent) override {
    // The line is told whether the percentage moved.
    const bool changed = percent != m_state.percent;
    m_state.percent = percent;
    m_line.Show(m_state, changed);
  }
  bool CancelRequested() override { return Interrupted(); }

 private:
  ProgressLine& m_line;
  ProgressState m_state;
};

// One bar for the whole run, from the bytes written: it never goes back when a file starts. The
// detail line names the file being worked on; it is kept for the messages about that file.
class TerminalByteProgress : public app::ByteProgressWindow {
 public:
  // currentFile is the caller's string and must outlive the window, which writes each new detail
  // into it.
  TerminalByteProgress(ProgressLine& line, const std::string& caption, std::string& currentFile)
      : m_line(line), m_currentFile(currentFile) {
    m_state.caption = app::Printable(caption);
  }
  ~TerminalByteProgress() override { m_line.Clear(); }
  TerminalByteProgress(const TerminalByteProgress&) = delete;
  TerminalByteProgress& operator=(const TerminalByteProgress&) = delete;

  void SetCaption(const std::string& caption) override { m_state.caption = app::Printable(caption); }
  void SetDetail(const std::string& detail) override {
    // An empty detail still clears the kept file name, but it does not redraw the line.
    m_currentFile = detail;
    m_state.detail = app::Printable(detail);
    if (!detail.empty()) m_line.Show(m_state, true);
  }
  // The percentages are ignored; the bar comes from the byte counts alone.
  void SetMeters(int /*currentPercent*/, int /*allPercent*/) override {}
  void SetBytes(std::uint64_t done, std::uint64_t total) override {
    const auto now = std::chrono::steady_clock::now();
    // The elapsed time starts at the first byte report.
    if (!m_state.bytesKnown) m_start = now;
    m_state.bytesKnown = true;
    m_state.done = done;
    m_state.total = total;
    m_state.seconds = std::chrono::duration<double>(now - m_start).count();
    // A total of 0 counts as complete; otherwise done is capped at total, so 300 of 1200 bytes
    // gives 25.
    const int percent = total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
    const bool changed = percent > m_state.percent;
    // The percentage never falls: after 80, a report worth 10 keeps 80 and does not count as a
    // change.
    m_state.percent = std::max(m_state.percent, percent);
    m_line.Show(m_state, changed);
  }
  bool CancelRequested() override { return Interrupted(); }

 private:
  ProgressLine& m_line;
  ProgressState m_state;
  std::string& m_currentFile;
  std::chrono::steady_clock::time_point m_start{};
};

}  // namespace

// The window draws on the line it is given, which must outlive it.
std::unique_ptr<app::BigNumProgressWindow> MakeBigNumProgress(ProgressLine& line, const std::string& caption,
                                                              const std::string& detail) {
  return std::make_unique<TerminalBigNumProgress>(line, caption, detail);
}

std::unique_ptr<app::ByteProgressWindow> MakeByteProgress(ProgressLine& line, const std::string& caption,
                                                          std::string& currentFile) {
  return std::make_unique<TerminalByteProgress>(line, caption, currentFile);
}

}  // namespace tamrel::cli
