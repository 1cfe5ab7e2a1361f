// SPDX-License-Identifier: GPL-3.0-or-later
// One command's open container: the settings, the terminal interaction and the Decrypt page
// logic, opening a path or standard input ("-").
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
  OutputOptions output;
};

// Reads the settings file without letting DirStart move the current directory.
app::SettingsState LoadSettings(const std::string& settingsFile);

class ContainerSession {
 public:
  explicit ContainerSession(const CommonOptions& options);
  ~ContainerSession();
  ContainerSession(const ContainerSession&) = delete;
  ContainerSession& operator=(const ContainerSession&) = delete;

  // Opens and lists the container, a path or "-" for standard input. Error: it did not open
  // (message shown). decryptAfterListing: files will be decrypted after the listing.
  // armorFrom: a path's armor block starts at this byte offset (a block a scan found deep in
  // a larger text).
  app::Status Open(const std::string& container, bool decryptAfterListing,
                   std::optional<std::uint64_t> armorFrom = std::nullopt);

  app::SettingsState settings;
  TerminalInteraction ui;
  app::TextBuffer editor;
  container::DecryptFlow page;
};

// After a listing that ended early, says how far it got: the last word of the command is then
// not a count that reads like success.
void TellIncompleteListing(ContainerSession& session);

}  // namespace tamrel::cli
