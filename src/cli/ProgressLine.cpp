// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's progress bar: layout for a width, and drawing in place on standard error.
#include "cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace tamrel::cli {

namespace {

constexpr std::size_t kMinBar = 10;  // the bar's inside, in columns
constexpr std::size_t kMaxBar = 30;
constexpr std::size_t kMinName = 16;  // a name shortened further says little
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// The code point of the UTF-8 sequence that starts at text[at].
char32_t CodePointAt(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t value = extra == 0 ? lead : lead & (0x3FU >> extra);
  for (int i = 1; i <= extra && at + i < text.size(); ++i)
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3FU);
  return value;
}

// The columns a terminal gives a character: none for combining marks, two for the wide
// characters of East Asian scripts and most emoji, one for the rest.
std::size_t CharacterColumns(char32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F)) return 0;
  constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
  };
  for (const auto& [first, last] : kWide)
    if (c >= first && c <= last) return 2;
  return 1;
}

// The text's last characters that fit in columns, led by "..." when something was cut.
std::string Shortened(const std::string& text, std::size_t columns) {
  if (TextColumns(text) <= columns) return text;
  if (columns < 4) return {};
  std::size_t room = columns - 3;
  std::size_t start = text.size();
  for (std::size_t at = text.size(); at > 0;) {
    --at;
    if (IsContinuationByte(text[at])) continue;
    const std::size_t width = CharacterColumns(CodePointAt(text, at));
    if (width > room) break;
    room -= width;
    start = at;
  }
  return "..." + text.substr(start);
}

std::string Padded(const std::string& text, std::size_t columns) {
  return text.size() < columns ? std::string(columns - text.size(), ' ') + text : text;
}

std::string Duration(double seconds) {
  const auto total = static_cast<long long>(std::llround(seconds));
  std::array<char, 32> text{};
  if (total >= 3600)
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text.data(), text.size(), "%lld:%02lld", total / 60, total % 60);
  return text.data();
}

}  // namespace

std::size_t TextColumns(const std::string& text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size(); ++at)
    if (!IsContinuationByte(text[at])) columns += CharacterColumns(CodePointAt(text, at));
  return columns;
}

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  constexpr std::array<const char*, 5> kUnits{"KiB", "MiB", "GiB", "TiB", "PiB"};
  auto value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
  return text.data();
}

std::string FormatProgressLine(const ProgressState& state, int columns) {
  const auto width = static_cast<std::size_t>(std::max(columns - 1, 1));
  std::array<char, 8> percentText{};
  std::snprintf(percentText.data(), percentText.size(), "%3d%%", std::clamp(state.percent, 0, 100));
  const std::string percent = percentText.data();

  // What the counts allow: the rate after a second, and the time left while bytes remain.
  const bool timed = state.bytesKnown && state.seconds >= 1.0 && state.done > 0;
  // Counts padded to a steady width, so the bar does not shrink and grow as digits come.
  const std::string total = FormatBytes(state.total);
  const std::string bytes = state.bytesKnown ? Padded(FormatBytes(state.done), total.size()) + " / " + total : "";
  const std::string rate =
      timed ? Padded(FormatBytes(static_cast<std::uint64_t>(static_cast<double>(state.done) / state.seconds)) + "/s",
                     std::string("1023.9 KiB/s").size())
            : "";
  const std::string left =
      timed && state.done < state.total
          ? Duration(static_cast<double>(state.total - state.done) * state.seconds / static_cast<double>(state.done)) +
                " left"
          : "";

  bool withCaption = !state.caption.empty() && !state.detail.empty();
  bool withRate = !rate.empty();
  bool withBytes = !bytes.empty();
  bool withLeft = !left.empty();
  auto name = [&] {
    if (state.detail.empty()) return state.caption;
    return withCaption ? state.caption + ": " + state.detail : state.detail;
  };
  auto tail = [&] {
    std::string text = " " + percent;
    if (withBytes) text += "  " + bytes;
    if (withRate) text += "  " + rate;
    if (withLeft) text += "  " + left;
    return text;
  };
  // The caption is shown only in full; a file name may be shortened.
  auto fits = [&] {
    const std::size_t nameColumns = withCaption ? TextColumns(name()) : std::min(TextColumns(name()), kMinName);
    return nameColumns + 1 + kMinBar + 2 + TextColumns(tail()) <= width;
  };
  // Left out first what says least.
  for (bool* shown : {&withCaption, &withRate, &withBytes, &withLeft}) {
    if (fits()) break;
    *shown = false;
  }
  const std::string after = tail();
  if (kMinBar + 2 + after.size() > width) return Shortened(percent, width);

  const std::size_t room = width - after.size();  // for the name, a space and the bar
  const std::string fullName = name();
  const std::size_t barInside = std::clamp<std::size_t>(
      room > TextColumns(fullName) + 3 ? room - TextColumns(fullName) - 3 : 0, kMinBar, kMaxBar);
  const std::size_t nameRoom = room - barInside - 2;
  std::string shownName = nameRoom > 1 ? Shortened(fullName, nameRoom - 1) : "";
  const auto filled = static_cast<std::size_t>(std::clamp(state.percent, 0, 100)) * barInside / 100;
  std::string line = shownName.empty() ? "" : shownName + " ";
  line += "[" + std::string(filled, '#') + std::string(barInside - filled, ' ') + "]" + after;
  return line;
}

int TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const std::string_view text(columns);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && value > 0 && value <= 10000) return value;
  }
  return 80;
}

ProgressLine::ProgressLine(bool wanted) {
  const char* term = std::getenv("TERM");
  m_enabled =
      wanted && ::isatty(STDERR_FILENO) == 1 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void ProgressLine::Show(const ProgressState& state, bool urgent) {
  if (!m_enabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (!urgent && m_drawn && now - m_lastDraw < kRedrawInterval) return;
  // Back to the line's start, the line, and the rest of the old one erased.
  const std::string text = "\r" + FormatProgressLine(state, TerminalColumns()) + "\033[K";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  m_drawn = true;
  m_lastDraw = now;
}

void ProgressLine::Clear() {
  if (!m_enabled || !m_drawn) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  m_drawn = false;
}

}  // namespace tamrel::cli
