// SPDX-License-Identifier: GPL-3.0-or-later
// A small reader and writer of INI files in the classic form ("[Section]", "key=value").
// Sections and keys match without regard to case; lines it does not understand are kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Error.h"

namespace tamrel::app {

class IniFile {
 public:
  // A missing file is an empty INI file, not an error.
  static IniFile Load(const std::filesystem::path& path);
  static IniFile Parse(const std::string& text);

  // The value with blanks around it removed and one pair of enclosing quotes dropped,
  // cut to at most width characters; nullopt when the key is missing.
  std::optional<std::string> Get(const std::string& section, const std::string& key, std::size_t width) const;
  // Replaces the key's value, or adds the key at the end of its section (the section at the
  // end of the file when it is new).
  void Set(const std::string& section, const std::string& key, const std::string& value);

  std::string Text() const;
  // Replaces the file crash-safely.
  Status Save(const std::filesystem::path& path) const;

 private:
  struct Line {
    std::string text;     // the line as read or written, without its line break
    std::string section;  // the section it belongs to ("" before the first header)
    std::string key;      // for key=value lines, the key with blanks removed; else empty
  };
  std::vector<Line> m_lines;
};

}  // namespace tamrel::app
