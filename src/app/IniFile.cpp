// SPDX-License-Identifier: GPL-3.0-or-later
// A small reader and writer of INI files in the classic form.
#include "app/IniFile.h"

#include <algorithm>
#include <sstream>

#include "app/AtomicFile.h"
#include "app/ReadOnlyFile.h"

namespace tamrel::app {

namespace {

// Strips blanks, tabs and CRs at both ends; for example " a b\r" gives "a b", and a line of only
// blanks gives "".
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Compares byte by byte through unsigned char so that tolower gets a valid argument for bytes
// above 127; differing lengths never match.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// "[]" also counts as a header, for a section with an empty name.
bool IsSectionHeader(const std::string& trimmed) {
  return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

}  // namespace

// Reads 4096-byte pieces until Read returns 0; a file that cannot be opened gives an empty
// IniFile.
IniFile IniFile::Load(const std::filesystem::path& path) {
  ReadOnlyFile in;
  if (!in.Open(path)) return IniFile{};
  std::string text;
  std::uint8_t piece[4096];
  while (const std::size_t got = in.Read(piece, sizeof piece)) text.append(reinterpret_cast<const char*>(piece), got);
  return Parse(text);
}

IniFile IniFile::Parse(const std::string& text) {
  IniFile ini;
  std::string section;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    // getline splits only at LF, so the CR of a CRLF file is removed here before keys and values
    // are compared.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string trimmed = Trim(raw);
    Line line{raw, section, {}};
    if (IsSectionHeader(trimmed)) {
      // The header line is tagged with its own section, so Set treats it as part of that section
      // and puts a first key right after it.
      section = Trim(trimmed.substr(1, trimmed.size() - 2));
      line.section = section;
    } else if (!trimmed.empty() && trimmed[0] != ';') {
      const auto eq = trimmed.find('=');
      if (eq != std::string::npos) line.key = Trim(trimmed.substr(0, eq));
    }
    ini.m_lines.push_back(std::move(line));
  }
  return ini;
}

std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key, std::size_t width) const {
  for (const Line& line : m_lines) {
    // With duplicate keys, the first matching line wins.
    if (line.key.empty() || !SameName(line.section, section) || !SameName(line.key, key)) continue;
    // A nonempty key guarantees the raw line holds '='; for example `name = 'abc' ` gives abc,
    // which is then cut to width.
    std::string value = Trim(line.text.substr(line.text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (value.size() > width) value.resize(width);
    return value;
  }
  return std::nullopt;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  std::optional<std::size_t> lastOfSection;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    Line& line = m_lines[i];
    if (!SameName(line.section, section)) continue;
    if (!line.key.empty() && SameName(line.key, key)) {
      // Rebuilds the line from the stored key, so the key keeps the file's spelling while the
      // original spacing around '=' is lost.
      line.text = line.key + "=" + value;
      return;
    }
    // Only the last nonblank line is remembered, so a new key goes before the blank lines that
    // separate this section from the next.
    if (!Trim(line.text).empty()) lastOfSection = i;
  }
  Line added{key + "=" + value, section, key};
  if (lastOfSection) {
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(*lastOfSection + 1), std::move(added));
    return;
  }
  // Separates a new section from the one before it with a blank line, unless the file already ends
  // with one.
  if (!m_lines.empty() && !Trim(m_lines.back().text).empty()) m_lines.push_back({"", m_lines.back().section, {}});
  m_lines.push_back({"[" + section + "]", section, {}});
  m_lines.push_back(std::move(added));
}

std::string IniFile::Text() const {
  std::string text;
  for (const Line& line : m_lines) {
    text += line.text;
    // Every line ends in LF, also when the file was read with CRLF.
    text += '\n';
  }
  return text;
}

Status IniFile::Save(const std::filesystem::path& path) const {
  auto file = AtomicFile::Create(path);
  if (!file) return file.error();
  const std::string text = Text();
  if (Status written = (*file)->Write(text.data(), text.size()); !written) return written;
  return (*file)->Commit();
}

}  // namespace tamrel::app
