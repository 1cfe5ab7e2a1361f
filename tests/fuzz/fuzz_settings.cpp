// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: any text loads into settings, and settings saved into that very file load
// back as they were (a value that cannot be written back exactly is written empty).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/IniFile.h"
#include "app/Settings.h"

namespace {

using tamrel::app::SettingsState;
using tamrel::fuzz::Check;

// Loading takes LastDir as a value: the process stays in its directory.
SettingsState Load(const std::filesystem::path& file) {
  static const std::filesystem::path start = std::filesystem::current_path();
  SettingsState state = tamrel::app::LoadOptions(file);
  Check(std::filesystem::current_path() == start, "loading the settings moved the working directory");
  return state;
}

void CheckKept(const std::string& saved, const std::string& loaded, const char* key) {
  Check(loaded == saved || loaded.empty(),
        std::string(key) + " saved as \"" + saved + "\" loads as \"" + loaded + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tamrel::app::IniFile ini = tamrel::app::IniFile::Parse(text);
  (void)ini.Text();

  const std::filesystem::path file = tamrel::fuzz::WriteScratchFile("tamrel.ini", text);
  SettingsState state = Load(file);
  for (int group : {state.DecryptSource, state.DecryptTarget, state.Signature})
    Check(group >= -1 && group <= 2, "a radio group outside -1..2");

  // Some values of the state take a turn through the file as well.
  state.SaveOptions = size % 2 == 0;
  state.DirStart = false;
  state.DecryptSource = static_cast<int>(size % 4) - 1;
  Check(static_cast<bool>(tamrel::app::SaveOptions(file, state)), "saving the settings failed");
  const SettingsState again = Load(file);
  Check(again.SaveOptions == state.SaveOptions && again.DirStart == state.DirStart, "a flag changed on its way");
  if (state.SaveOptions)
    Check(again.DecryptSource == state.DecryptSource && again.DecryptTarget == state.DecryptTarget &&
              again.Signature == state.Signature,
          "a radio group changed on its way");
  // An empty key directory loads as the last directory.
  CheckKept(state.KeyDir, again.KeyDir == again.LastDir ? std::string() : again.KeyDir, "KeyDir");
  CheckKept(state.DefaultKeyRing, again.DefaultKeyRing, "DefaultKeyRing");
  CheckKept(state.DefaultKeyID, again.DefaultKeyID, "DefaultKeyID");
  return 0;
}
