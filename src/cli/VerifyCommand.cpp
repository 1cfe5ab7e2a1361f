// SPDX-License-Identifier: GPL-3.0-or-later
// The verify command over the core's VerifyFlow.
#include "cli/VerifyCommand.h"

#include <iostream>
#include <iterator>

#include "keys/KeyRingFile.h"
#include "sign/VerifyFlow.h"

namespace tamrel::cli {

int RunVerify(const CommonOptions& options, const VerifyOptions& v) {
  app::SettingsState settings = LoadSettings(options.settingsFile);
  TerminalInteraction ui(options.passwords, options.keys);
  const std::string ringPath = options.keys.keyRing.empty() ? settings.DefaultKeyRing : options.keys.keyRing;
  const std::string keyId = options.keys.keyId.empty() ? settings.DefaultKeyID : options.keys.keyId;
  if (ringPath.empty() || keyId.empty()) {
    ui.Fail(kExitBadInput, "No key: use --keyring and --key, or set DefaultKeyRing and DefaultKeyID.");
    return ui.ExitStatus();
  }
  const auto records = keys::ReadKeyRing(ringPath);
  if (!records) {
    ui.Fail(kExitBadInput, records.error().message);
    return ui.ExitStatus();
  }
  const keys::TPubKeyRecord* key = nullptr;
  for (const keys::TPubKeyRecord& record : *records)
    if (SameKeyId(keys::KeyIdString(record), keyId)) key = &record;
  if (key == nullptr) {
    ui.Fail(kExitBadInput, "Key " + keyId + " is not in " + std::filesystem::path(ringPath).filename().string() + ".");
    return ui.ExitStatus();
  }

  sign::SignatureSource source = sign::SignatureSource::DiskFile;
  if (v.signature == "-") {
    ui.clipboard = std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    source = sign::SignatureSource::Clipboard;
  } else {
    ui.chosenFiles.push_back(v.signature);
  }
  if (!v.document.empty()) ui.chosenFiles.push_back(v.document);

  app::TextBuffer editor;
  sign::VerifyFlow command(settings, ui, editor);
  switch (command.VerifySignature(*key, source)) {
    case sign::VerifyOutcome::Authentic:
      return ui.ExitStatus();
    case sign::VerifyOutcome::Invalid:
      return std::max(ui.ExitStatus(), kExitCheckFailed);
    case sign::VerifyOutcome::Cancelled:
      // Without a document the detached signature's dialog went unanswered.
      if (!Interrupted() && v.document.empty()) ui.Fail(kExitBadInput, "A detached signature needs --document FILE.");
      return std::max(ui.ExitStatus(), kExitBadInput);
    case sign::VerifyOutcome::Failed:
      break;
  }
  // A key mismatch is a failed check; anything else that ends without a verdict is bad input.
  return ui.ExitStatus() == kExitOk ? kExitBadInput : ui.ExitStatus();
}

}  // namespace tamrel::cli
