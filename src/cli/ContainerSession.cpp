// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a container for a command, from a path or from standard input.
#include "cli/ContainerSession.h"
#include "cli/Diagnostics.h"

#include <unistd.h>

namespace tamrel::cli {

app::SettingsState LoadSettings(const std::string& settingsFile) {
  return app::LoadOptions(settingsFile.empty() ? app::DefaultSettingsPath() : std::filesystem::path(settingsFile));
}

ContainerSession::ContainerSession(const CommonOptions& options)
    : settings(LoadSettings(options.settingsFile)),
      ui(options.passwords, options.keys, options.output),
      page(settings, ui, ui, editor) {
  const std::string& ring = options.keys.keyRing.empty() ? settings.DefaultKeyRing : options.keys.keyRing;
  if (!ring.empty()) ui.Report().NameFile(app::MessageId::KeyRingOpenFailed, ring);
}

ContainerSession::~ContainerSession() { page.CloseContainer(); }

app::Status ContainerSession::Open(const std::string& container, bool decryptAfterListing,
                                   std::optional<std::uint64_t> armorFrom) {
  // Standard input and named pipes are read as they come, like a file, binary or armored.
  // Decrypting after the listing goes back to each file's data: the ciphertext (never
  // plaintext) is then kept in an unlinked private temporary file.
  container::ContainerInput input;
  input.keepForRereading = decryptAfterListing;
  if (container != "-") {
    ui.Report().NameFile(app::MessageId::ContainerOpenFailed, container);
    input.path = container;
    input.armorFrom = armorFrom;
  } else {
    input.descriptor = STDIN_FILENO;
    input.displayName = "standard input";
  }
  return page.OpenContainerInput(input);
}

void TellIncompleteListing(ContainerSession& session) {
  const container::Container* c = session.page.Open();
  if (c == nullptr || !c->listingStop) return;
  session.ui.Report().Tell("the listing of " + Quoted(c->displayName) +
                           " ended early: " + std::to_string(c->files.size()) + " of " +
                           std::to_string(c->statedFileCount) + " files listed");
}

}  // namespace tamrel::cli
