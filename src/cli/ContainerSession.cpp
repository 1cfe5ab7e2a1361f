// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a container for a command, from a path or from standard input.
#include "cli/ContainerSession.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

namespace tamrel::cli {

app::SettingsState LoadSettings(const std::string& settingsFile) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  app::SettingsState state =
      app::LoadOptions(settingsFile.empty() ? app::DefaultSettingsPath() : std::filesystem::path(settingsFile));
  // Relative paths on the command line mean the directory the tool was started in.
  if (!ec) std::filesystem::current_path(here, ec);
  return state;
}

std::optional<std::filesystem::path> MakePrivateTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/t3decrypt-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(pattern);
}

ContainerSession::ContainerSession(const CommonOptions& options)
    : settings(LoadSettings(options.settingsFile)),
      ui(options.passwords, options.keys),
      page(settings, ui, ui, editor) {}

ContainerSession::~ContainerSession() {
  page.CloseContainer();
  if (m_spool) {
    std::error_code ec;
    std::filesystem::remove_all(m_spool->parent_path(), ec);
  }
}

int ContainerSession::FailureStatus() const {
  const int status = ui.ExitStatus();
  return status == kExitOk ? kExitBadInput : status;
}

bool ContainerSession::Open(const std::string& container) {
  if (container != "-") {
    page.pendingContainer = container;
    page.OpenContainer(container::Source::TmrFile);
    return page.Open() != nullptr;
  }
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (input.compare(0, 4, "TMRX") != 0) {
    // Armored text: read like the clipboard.
    ui.clipboard = std::move(input);
    page.OpenContainer(container::Source::Clipboard);
    return page.Open() != nullptr;
  }
  const std::optional<std::filesystem::path> dir = MakePrivateTempDir();
  if (!dir) {
    ui.Fail(kExitBadInput, "Cannot create a temporary directory.");
    return false;
  }
  m_spool = *dir / "stdin.tmr";
  std::ofstream out(*m_spool, std::ios::binary);
  out.write(input.data(), static_cast<std::streamsize>(input.size()));
  out.close();
  if (!out) {
    ui.Fail(kExitBadInput, "Cannot spool standard input to a temporary file.");
    return false;
  }
  page.pendingContainer = m_spool->string();
  page.OpenContainer(container::Source::TmrFile);
  return page.Open() != nullptr;
}

}  // namespace tamrel::cli
