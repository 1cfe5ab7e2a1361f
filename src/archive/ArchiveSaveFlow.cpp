// SPDX-License-Identifier: GPL-3.0-or-later
// Saving every file of the open container as one archive.
#include "archive/ArchiveSaveFlow.h"

#include <filesystem>

#include "app/PrintableText.h"
#include "archive/ArchiveFile.h"
#include "archive/ArchiveSink.h"

namespace tamrel::archive {

app::FileDialogRequest ArchiveSaveFlow::SaveRequest(const std::string& directory) {
  app::FileDialogRequest request;
  request.mode = app::FileDialogRequest::Mode::Save;
  request.title = "Save All as Archive";
  request.defaultExtension = "zip";
  request.filter = "Zip archives (*.zip)|*.zip|Tar archives (*.tar)|*.tar|";
  request.initialDirectory = directory;
  request.promptOverwrite = true;
  return request;
}

// Shows the error, then puts it into the outcome's stop so the caller sees that the run ended with
// it.
container::DecryptOutcome ArchiveSaveFlow::Fail(container::DecryptOutcome outcome, app::Error error) {
  m_ui.ShowError(error);
  outcome.stop = std::move(error);
  return outcome;
}

container::DecryptOutcome ArchiveSaveFlow::SaveAll() {
  container::DecryptOutcome none;
  // Returned when nothing is open or the dialog is cancelled.
  none.stop = app::Error::Cancel();
  const container::Container* c = m_decrypt.Open();
  if (!c) return none;
  const app::FileDialogReply reply = m_ui.ChooseFile(SaveRequest(m_lastDirectory));
  // The directory is kept even when the dialog was cancelled, for the next request.
  m_lastDirectory = reply.directory;
  if (!reply.path) return none;

  const std::filesystem::path path = *reply.path;
  const std::string shownName = app::EscapeControls(path.filename().string());
  // Every creation failure reads "Error creating" with the escaped name, keeping the cause's
  // system error.
  const auto creationError = [&](const app::Error& cause) {
    return app::Error::Make(app::ErrorCode::Io, app::MessageId::OutputCreateFailed, "Error creating " + shownName,
                            cause.systemError);
  };
  auto file = ArchiveFile::Create(path);
  if (!file) return Fail({}, creationError(file.error()));
  // A name ending in neither .zip nor .tar, in any case, gives zip; "old.TAR" gives tar.
  ArchiveSink sink(FormatOfName(path.filename().string()).value_or(ArchiveFormat::Zip), (*file)->Descriptor());

  container::DecryptRequest request;
  request.target = container::Target::Archive;
  // Every row of the container goes into the one archive.
  for (std::size_t row = 0; row < c->files.size(); ++row) request.rows.push_back(row);
  request.sink = &sink;
  container::DecryptOutcome outcome = m_decrypt.Decrypt(request);
  // A run that stopped has said why; its archive is not kept.
  if (outcome.stop) return outcome;
  // Finish writes the end records; if that fails, the archive is not published.
  if (app::Status finished = sink.Finish(); !finished)
    return Fail(std::move(outcome), app::Error::Make(app::ErrorCode::Io, app::MessageId::WriteFailed,
                                                     "Write error, disk may be full.", finished.error().systemError));
  // The dialog asked before an existing file is replaced.
  if (app::Status published = (*file)->Publish(true); !published)
    return Fail(std::move(outcome), creationError(published.error()));
  return outcome;
}

}  // namespace tamrel::archive
