// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar of the terminal: one line on standard error, redrawn in place, that fits the
// terminal's width and is erased before anything else is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tamrel::cli {

// What one progress window shows.
struct ProgressState {
  std::string caption;  // "Decrypting from x.tmr"
  std::string detail;   // the file being worked on; may be empty
  int percent = 0;
  // With bytes known: done of total, and the seconds since the first byte for rate and time left.
  bool bytesKnown = false;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  double seconds = 0;
};

// The line for a terminal of this many columns: never wider than columns - 1 (a full last
// column would wrap on some terminals). What does not fit is left out in this order: the
// caption, the rate, the byte counts, the time left; the names are shortened last.
std::string FormatProgressLine(const ProgressState& state, int columns);

// "1.5 MiB", "512 B": binary units, one decimal from KiB on.
std::string FormatBytes(std::uint64_t bytes);

// The columns a UTF-8 text takes on a terminal: wide East Asian characters take two, combining
// marks none.
std::size_t TextColumns(const std::string& text);

class ProgressLine {
 public:
  // wanted: the user wants progress (no -q, no --no-progress). It is drawn only when standard
  // error is a terminal that can go back to the start of a line (TERM is not "dumb").
  explicit ProgressLine(bool wanted);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool Enabled() const { return m_enabled; }
  // Draws the state; urgent: now, else at most ten times a second.
  void Show(const ProgressState& state, bool urgent);
  // Erases the line when one is drawn; the next Show draws it again.
  void Clear();

 private:
  bool m_enabled;
  bool m_drawn = false;
  std::chrono::steady_clock::time_point m_lastDraw{};
};

// The terminal's width: its window size, else $COLUMNS, else 80.
int TerminalColumns();

}  // namespace tamrel::cli
