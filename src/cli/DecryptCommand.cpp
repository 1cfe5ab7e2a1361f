// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt and test commands over the Decrypt page's DecryptSelected.
#include "cli/DecryptCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "sign/EmbeddedSignatureVerifier.h"

namespace tamrel::cli {

namespace {

// Removes a private directory and what is in it when the command ends.
struct ScratchDir {
  std::filesystem::path path;
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

bool SelectNames(ContainerSession& session, const std::vector<std::string>& names) {
  container::DecryptFlow& page = session.page;
  const container::Container& c = *page.Open();
  if (names.empty()) {
    page.SelectAllFiles();
    return true;
  }
  page.selected.assign(page.lines.size(), false);
  for (const std::string& name : names) {
    const auto row = std::find_if(c.files.begin(), c.files.end(), [&](const container::FileRow& r) {
      return r.header.Name() == name || r.header.shortName == name;
    });
    if (row == c.files.end()) {
      session.ui.Fail(kExitBadInput, name + " is not in " + c.displayName + ".");
      return false;
    }
    page.selected[static_cast<std::size_t>(row - c.files.begin())] = true;
  }
  page.FileListClicked();
  return true;
}

// Copies the one decrypted file to standard output.
bool CopyToStdout(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    char buffer[8192];
    while (in) {
      in.read(buffer, sizeof buffer);
      const std::size_t n = static_cast<std::size_t>(in.gcount());
      if (n > 0 && std::fwrite(buffer, 1, n, stdout) != n) return false;
    }
    return std::fflush(stdout) == 0;
  }
  return true;
}

}  // namespace

int RunDecrypt(const CommonOptions& options, const DecryptOptions& decrypt) {
  ContainerSession session(options);
  TerminalInteraction& ui = session.ui;
  ui.overwrite = decrypt.overwrite;
  ui.resultsToStderr = decrypt.toStdout;
  if (!session.Open(decrypt.container)) return session.FailureStatus();
  if (!SelectNames(session, decrypt.names)) return session.FailureStatus();

  const auto selected = std::count(session.page.selected.begin(), session.page.selected.end(), true);
  if (decrypt.toStdout && selected > 1) {
    ui.ShowError("Only 1 file at a time can be decrypted\rinto the editor or clipboard.");
    return session.FailureStatus();
  }

  ScratchDir scratch;
  if (decrypt.toStdout || decrypt.testOnly) {
    // Decrypted into a private directory that goes away with the command.
    const auto dir = MakePrivateTempDir();
    if (!dir) {
      ui.Fail(kExitBadInput, "Cannot create a temporary directory.");
      return session.FailureStatus();
    }
    scratch.path = *dir;
    ui.destination = dir->string();
  } else {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(decrypt.directory, ec);
    if (ec || !std::filesystem::is_directory(target, ec)) {
      ui.Fail(kExitBadInput, decrypt.directory + " is not a directory.");
      return session.FailureStatus();
    }
    ui.destination = target.string();
  }

  sign::EmbeddedSignatureVerifier verifier(session.settings, ui, ui);
  session.page.SetSignatureCheck(&verifier);
  session.page.DecryptSelected(container::Target::DiskFiles);
  if (decrypt.toStdout && !Interrupted() && ui.ExitStatus() != kExitBadInput && !CopyToStdout(scratch.path))
    ui.Fail(kExitBadInput, "Write error on standard output.");
  return ui.ExitStatus();
}

}  // namespace tamrel::cli
