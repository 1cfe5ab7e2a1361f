// SPDX-License-Identifier: GPL-3.0-or-later
// The list command: labels and file lines, or the same facts as JSON.
#include "cli/ListCommand.h"

#include "app/PrintableText.h"
#include "cli/JsonReport.h"
#include "cli/StandardOutput.h"

namespace tamrel::cli {

int RunList(const CommonOptions& options, const std::string& container, bool json) {
  ContainerSession session(options);
  session.ui.messagesToStderr = json;
  const app::Status opened = session.Open(container, false);
  const container::DecryptFlow& page = session.page;
  const container::Container* c = page.Open();

  std::optional<app::Error> error;
  if (!opened)
    error = session.ui.Failure().value_or(opened.error());
  else if (c->listingStop)
    error = c->listingStop;  // the files listed so far are shown
  const int status = error ? ExitStatusFor(error->code) : kExitOk;

  if (json) {
    json::Json out = json::Document("list", status, error);
    out["container"] = c ? json::Container(*c) : json::Json(nullptr);
    json::Json files = json::Json::array();
    if (c)
      for (std::size_t i = 0; i < c->files.size(); ++i) files.push_back(json::ListedFile(c->files[i], i + 1));
    out["files"] = files;
    json::Print(out);
    return status;
  }
  if (c) {
    // Names come from the container: no control character of theirs reaches the terminal.
    std::string text = app::EscapeControls(page.containerLabel) + '\n';
    for (const std::string* label : {&page.cipherLabel, &page.encodingLabel, &page.keyFormLabel, &page.signatureLabel})
      text += app::EscapeControls(*label) + '\n';
    for (const std::string& line : page.lines) text += app::EscapeControls(line) + '\n';
    WriteOut(text);
    TellIncompleteListing(session);
  }
  return status;
}

}  // namespace tamrel::cli
