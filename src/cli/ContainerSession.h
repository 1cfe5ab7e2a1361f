// SPDX-License-Identifier: GPL-3.0-or-later
// One command's open container: the settings, the terminal interaction and the Decrypt page
// logic, opening a path or standard input ("-") and cleaning up what it spooled.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/Settings.h"
#include "app/TextBuffer.h"
#include "cli/TerminalInteraction.h"
#include "container/DecryptFlow.h"

namespace tamrel::cli {

struct CommonOptions {
  std::string settingsFile;  // --settings; empty: the desktop program's settings file
  PasswordOptions passwords;
  KeyOptions keys;
};

// Reads the settings file without letting DirStart move the current directory.
app::SettingsState LoadSettings(const std::string& settingsFile);

// A fresh directory only this user can enter, or nullopt.
std::optional<std::filesystem::path> MakePrivateTempDir();

class ContainerSession {
 public:
  explicit ContainerSession(const CommonOptions& options);
  ~ContainerSession();
  ContainerSession(const ContainerSession&) = delete;
  ContainerSession& operator=(const ContainerSession&) = delete;

  // Opens and lists the container; false (message shown) when it did not open.
  bool Open(const std::string& container);
  // The exit status after a failed step: what the messages said, else bad input.
  int FailureStatus() const;

  app::SettingsState settings;
  TerminalInteraction ui;
  app::TextBuffer editor;
  container::DecryptFlow page;

 private:
  std::optional<std::filesystem::path> m_spool;  // binary standard input copied to a file
};

}  // namespace tamrel::cli
