// SPDX-License-Identifier: GPL-3.0-or-later
// TextSink: one decrypted file as text lines for the editor page or the clipboard. Bytes are
// collected into the hidden text buffer line by line (a line feed, and a carriage return just
// before it, end a line); once the file is complete its text replaces the editor's or goes to
// the clipboard. A file of more than kMaxTextLines lines or kMaxTextBytes bytes is refused.
#pragma once

#include <string>

#include "app/Interaction.h"
#include "app/TextBuffer.h"
#include "container/OutputSink.h"

namespace tamrel::container {

class TextSink : public OutputSink {
 public:
  // The text is held in memory two or three times over, at some tens of bytes per line besides
  // its characters, and LZSS lets a small container expand about eight times: without a bound,
  // a few megabytes of container could fill the memory with empty lines.
  static constexpr std::uint64_t kMaxTextBytes = 16u << 20;
  static constexpr std::size_t kMaxTextLines = 1'000'000;

  enum class Place {
    Editor,
    Clipboard,
  };
  // editor: the editor page's text (Place::Editor only).
  TextSink(Place place, app::Interaction& ui, app::TextBuffer& editor) : m_place(place), m_ui(ui), m_editor(editor) {}

  app::Status Begin(const std::string& name) override;
  // Error (BadArgument) once the file is beyond the limits above.
  app::Status Write(std::span<const std::uint8_t> bytes) override;
  // Editor: replaces its text, which is then marked changed and named after the file.
  // Clipboard: error (BadArgument) when the clipboard refuses the text.
  app::Status Keep(std::uint32_t dosDate, bool replace) override;
  void Drop() override;

 private:
  void AppendPendingLine();

  Place m_place;
  app::Interaction& m_ui;
  app::TextBuffer& m_editor;
  app::TextBuffer m_lines;  // the hidden buffer the lines are collected in
  std::string m_pending;    // received since the last line feed
  std::uint64_t m_received = 0;
  std::string m_name;
};

}  // namespace tamrel::container
