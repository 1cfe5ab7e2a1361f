// SPDX-License-Identifier: GPL-3.0-or-later
// The program's settings: their state in memory and the settings file "tamrel.ini"
// (section "Tamrel Options") that holds them between runs.
#pragma once

#include <filesystem>
#include <string>

#include "app/Error.h"

namespace tamrel::app {

inline constexpr const char* kSettingsFileName = "tamrel.ini";
inline constexpr const char* kSettingsSection = "Tamrel Options";

// Shared by the GUI and the CLI. Radio group selections are -1 (none), 0, 1 or 2.
struct SettingsState {
  bool DirStart = false;     // start in LastDir
  std::string LastDir;       // the last directory; stands for the current directory on save
  std::string KeyDir;        // where key ring file dialogs open
  bool SaveOptions = false;  // save the three radio groups on exit
  std::string DefaultKeyRing;
  std::string DefaultKeyID;
  int DecryptSource = 0;  // 0 TMR file, 1 Editor, 2 Clipboard
  int DecryptTarget = 0;  // 0 Disk file(s), 1 Editor, 2 Clipboard
  int Signature = 0;      // 0 Disk file, 1 Editor, 2 Clipboard
};

// $TAMREL_SETTINGS when set (tests, scripts), else tamrel.ini in "tamrel" under
// $XDG_CONFIG_HOME, else under ~/.config ($HOME, or the account's home when HOME is unset).
std::filesystem::path DefaultSettingsPath();

// Reads the settings file (a missing file or key gives the defaults). With DirStart set
// it makes LastDir the current directory when that works; LastDir ends up as the
// current directory either way.
SettingsState LoadOptions(const std::filesystem::path& file);

// Writes the settings into the file, keeping whatever else it holds; the radio groups
// only when SaveOptions is set. The directory is created when missing.
Status SaveOptions(const std::filesystem::path& file, const SettingsState& state);

}  // namespace tamrel::app
