// SPDX-License-Identifier: GPL-3.0-or-later
// The settings state and the settings file.
#include "app/Settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "app/IniFile.h"

namespace tamrel::app {

namespace {

constexpr std::size_t kFlagWidth = 5;
constexpr std::size_t kTextWidth = 254;

bool ReadFlag(const IniFile& ini, const char* key) {
  std::string value = ini.Get(kSettingsSection, key, kFlagWidth).value_or("false");
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value == "true";
}

std::string ReadText(const IniFile& ini, const char* key) {
  return ini.Get(kSettingsSection, key, kTextWidth).value_or("");
}

// A decimal number, or 0 for anything else; clamped to the groups' range -1..2.
int ReadGroup(const IniFile& ini, const char* key) {
  const std::string value = ini.Get(kSettingsSection, key, kFlagWidth).value_or("0");
  std::size_t i = (!value.empty() && (value[0] == '-' || value[0] == '+')) ? 1 : 0;
  if (i == value.size()) return 0;
  long number = 0;
  for (; i < value.size(); ++i) {
    if (value[i] < '0' || value[i] > '9') return 0;
    number = number * 10 + (value[i] - '0');
  }
  if (value[0] == '-') number = -number;
  return static_cast<int>(std::clamp(number, -1L, 2L));
}

// A value that would not read back as it is is not written: a path cut short, stripped of the
// blanks around it or of enclosing quotes would name another place, and a line break would
// start a line of its own (a key of the attacker's choosing, from a crafted directory name).
std::string Writable(const std::string& value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool readsBack =
      value.size() <= kTextWidth && value.find_first_of("\r\n") == std::string::npos &&
      (value.empty() || (!blank(value.front()) && !blank(value.back()))) &&
      !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front());
  return readsBack ? value : std::string();
}

std::string CurrentDirectory() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

}  // namespace

std::filesystem::path DefaultSettingsPath() {
  if (const char* explicitPath = std::getenv("TAMREL_SETTINGS"); explicitPath && *explicitPath) return explicitPath;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir && *user->pw_dir) {
    // Without HOME, the account's home; never the directory the program happens to run in,
    // whose settings could name another key ring.
    base = std::filesystem::path(user->pw_dir) / ".config";
  } else {
    base = ".";
  }
  return base / "tamrel" / kSettingsFileName;
}

SettingsState LoadOptions(const std::filesystem::path& file) {
  const IniFile ini = IniFile::Load(file);
  SettingsState state;
  state.DirStart = ReadFlag(ini, "DirStart");
  const std::string lastDir = ReadText(ini, "LastDir");
  // The program starts in LastDir by opening its dialogs there; the process's own directory
  // stays where it was started. A directory that is gone is no error.
  std::error_code ec;
  state.LastDir =
      state.DirStart && !lastDir.empty() && std::filesystem::is_directory(lastDir, ec) ? lastDir : CurrentDirectory();
  state.KeyDir = ReadText(ini, "KeyDir");
  if (state.KeyDir.empty()) state.KeyDir = state.LastDir;
  state.SaveOptions = ReadFlag(ini, "SaveOptions");
  state.DefaultKeyRing = ReadText(ini, "DefaultKeyRing");
  state.DefaultKeyID = ReadText(ini, "DefaultKeyID");
  state.DecryptSource = ReadGroup(ini, "DecryptSource");
  state.DecryptTarget = ReadGroup(ini, "DecryptTarget");
  state.Signature = ReadGroup(ini, "Signature");
  return state;
}

Status SaveOptions(const std::filesystem::path& file, const SettingsState& state) {
  IniFile ini = IniFile::Load(file);
  if (state.SaveOptions) {
    ini.Set(kSettingsSection, "DecryptSource", std::to_string(state.DecryptSource));
    ini.Set(kSettingsSection, "DecryptTarget", std::to_string(state.DecryptTarget));
    ini.Set(kSettingsSection, "Signature", std::to_string(state.Signature));
    ini.Set(kSettingsSection, "SaveOptions", "true");
  } else {
    ini.Set(kSettingsSection, "SaveOptions", "false");
  }
  ini.Set(kSettingsSection, "DirStart", state.DirStart ? "true" : "false");
  ini.Set(kSettingsSection, "LastDir", state.DirStart ? Writable(state.LastDir) : std::string());
  ini.Set(kSettingsSection, "KeyDir", Writable(state.KeyDir));
  ini.Set(kSettingsSection, "DefaultKeyRing", Writable(state.DefaultKeyRing));
  ini.Set(kSettingsSection, "DefaultKeyID", Writable(state.DefaultKeyID));

  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  return ini.Save(file);
}

}  // namespace tamrel::app
