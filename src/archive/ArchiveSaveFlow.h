// SPDX-License-Identifier: GPL-3.0-or-later
// ArchiveSaveFlow: "Save All as Archive...": every file of the open container decrypted into
// one zip or tar archive the user names, through the same run, questions, progress window and
// messages as Decrypt. The archive gets its name only once it is complete: a run that stops
// leaves nothing, and an existing file is replaced only once the new archive is whole.
#pragma once

#include "app/Interaction.h"
#include "container/DecryptFlow.h"

namespace tamrel::archive {

class ArchiveSaveFlow {
 public:
  ArchiveSaveFlow(container::DecryptFlow& decrypt, app::Interaction& ui, std::string& lastDirectory)
      : m_decrypt(decrypt), m_ui(ui), m_lastDirectory(lastDirectory) {}

  // The file dialog, then the run. The outcome's stop is Cancelled when the dialog was cancelled
  // (or nothing is open); an error that kept the archive is shown and in the stop too.
  container::DecryptOutcome SaveAll();

  // The file dialog's request: zip or tar, zip unless the name says tar.
  static app::FileDialogRequest SaveRequest(const std::string& directory);

 private:
  container::DecryptOutcome Fail(container::DecryptOutcome outcome, app::Error error);

  container::DecryptFlow& m_decrypt;
  app::Interaction& m_ui;
  std::string& m_lastDirectory;
};

}  // namespace tamrel::archive
