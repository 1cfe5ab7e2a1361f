// SPDX-License-Identifier: GPL-3.0-or-later
// The decrypt and test commands over the Decrypt page's DecryptSelected.
#include "cli/DecryptCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "sign/EmbeddedSignatureVerifier.h"

namespace tamrel::cli {

namespace {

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

}  // namespace

int RunDecrypt(const CommonOptions& options, const DecryptOptions& decrypt) {
  ContainerSession session(options);
  TerminalInteraction& ui = session.ui;
  ui.overwrite = decrypt.overwrite;
  ui.resultsToStderr = decrypt.toStdout;
  if (!session.Open(decrypt.container, true)) return session.FailureStatus();
  if (!SelectNames(session, decrypt.names)) return session.FailureStatus();

  // Testing keeps nothing anywhere; standard output takes the bytes as they are decrypted.
  container::Target target = container::Target::DiskFiles;
  if (decrypt.testOnly) {
    target = container::Target::Test;
  } else if (decrypt.toStdout) {
    target = container::Target::Stream;
    session.page.SetOutputStream(STDOUT_FILENO);
  } else {
    std::error_code ec;
    const std::filesystem::path directory = std::filesystem::absolute(decrypt.directory, ec);
    if (ec || !std::filesystem::is_directory(directory, ec)) {
      ui.Fail(kExitBadInput, decrypt.directory + " is not a directory.");
      return session.FailureStatus();
    }
    ui.destination = directory.string();
  }

  sign::EmbeddedSignatureVerifier verifier(session.settings, ui, ui);
  session.page.SetSignatureCheck(&verifier);
  session.page.DecryptSelected(target);
  return ui.ExitStatus();
}

}  // namespace tamrel::cli
