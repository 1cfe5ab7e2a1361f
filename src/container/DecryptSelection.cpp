// SPDX-License-Identifier: GPL-3.0-or-later
// The Decrypt button: the questions before a run (one file for the editor or clipboard, the
// editor's unsaved text, the session key, the signature, the destination), then the run.
#include <algorithm>

#include "container/DecryptFlow.h"
#include "container/DecryptRun.h"
#include "container/SessionKeyRecovery.h"

namespace tamrel::container {

namespace {

// The targets that take the plaintext of a single file: the editor, the clipboard and a stream.
// Prepare refuses a request of more than one row for any of them.
bool OneFileOnly(Target target) {
  return target == Target::Editor || target == Target::Clipboard || target == Target::Stream;
}

}  // namespace

// Rows go into the request in ascending order, one for each set flag. An empty selection gives an
// empty list of rows, which is passed on unchanged.
DecryptOutcome DecryptFlow::DecryptSelected(Target target) {
  DecryptRequest request;
  request.target = target;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) request.rows.push_back(i);
  return Decrypt(request);
}

// Prepare asks every question before the run. When it returns no plan, the outcome it filled
// carries the error or the cancellation. Damage the run met closes the container once the run's
// outcome has been taken.
DecryptOutcome DecryptFlow::Decrypt(const DecryptRequest& request) {
  if (!m_container) return {};
  DecryptOutcome stopped;
  std::optional<RunPlan> plan = Prepare(request, stopped);
  if (!plan) return stopped;
  DecryptRun run(*m_container, std::move(*plan), RunServices{m_ui, m_editor, m_signatureCheck});
  DecryptOutcome outcome = run.Run();
  if (run.ContainerDamaged()) CloseContainer();
  return outcome;
}

std::optional<RunPlan> DecryptFlow::Prepare(const DecryptRequest& request, DecryptOutcome& stopped) {
  Container& c = *m_container;
  // Every error except Cancelled is shown before it is stored as the reason the preparation
  // stopped.
  const auto fail = [&](app::Error error) -> std::optional<RunPlan> {
    if (error.code != app::ErrorCode::Cancelled) m_ui.ShowError(error);
    stopped.stop = std::move(error);
    return std::nullopt;
  };
  // Entries that overlap make the whole container suspect: it is listed, never decrypted.
  if (c.listingStop && c.listingStop->code == app::ErrorCode::Corrupt) return fail(*c.listingStop);
  if (OneFileOnly(request.target) && request.rows.size() > 1)
    return fail(app::Error::Make(app::ErrorCode::BadArgument, app::MessageId::OnlyOneFileForText,
                                 "Only 1 file at a time can be decrypted\rinto the editor or clipboard."));
  // The editor's text is not replaced before its owner had the chance to keep it.
  if (request.target == Target::Editor && m_mayReplaceEditor && !m_mayReplaceEditor())
    return fail(app::Error::Cancel());
  // Recovery has shown its own messages, so its error is stored directly instead of through fail,
  // which would show it a second time.
  if (!c.sessionKeyReady) {
    if (app::Status recovered = RecoverSessionKey(c, m_keyDialog, m_ui, m_dialogs, m_passwordTries); !recovered) {
      stopped.stop = recovered.error();  // its messages were shown
      return std::nullopt;
    }
  }

  RunPlan plan;
  plan.target = request.target;
  plan.rows = request.rows;
  plan.overwrite = request.overwrite;
  plan.outputDescriptor = request.outputDescriptor;
  plan.sink = request.sink;
  // This check comes after the fields are copied, so an Archive request without a sink fails as
  // Internal before any question is asked.
  if (request.target == Target::Archive && !request.sink)
    return fail(app::Error::Make(app::ErrorCode::Internal, "An archive run needs the archive's sink."));
  plan.decipher = request.decipher;
  // The question is asked only when the number of chosen rows equals the number of listed files,
  // since the digest covers the plaintext of every file. Answering No leaves both flags false, so
  // nothing is said at the end. A key the user chose that differs from the signer's in size or ID
  // stops the run.
  if (c.signature && m_signatureCheck && request.rows.size() == c.files.size()) {
    const app::Button answer = m_ui.Ask(app::MessageKind::Confirmation, app::MessageId::VerifySignatureQuestion,
                                        "Plaintext was signed with public key " + c.signature->KeyIdString() +
                                            ".\rWould you like to verify the signature?",
                                        {app::Button::Yes, app::Button::No});
    std::uint8_t keySize = 0;
    std::uint32_t keyId = 0;
    if (answer == app::Button::Yes) {
      if (m_signatureCheck->SelectSignerKey(c.signature->KeyIdString(), keySize, keyId)) {
        if (keySize != c.signature->KeySize || keyId != c.signature->KeyID)
          return fail(app::Error::Make(app::ErrorCode::KeyMismatch, app::MessageId::SignerKeyMismatch,
                                       "Selected key id does not match signer's key id."));
        plan.verifySignature = true;
      } else {
        // Asked for, but no key was chosen: the run goes on, and the unchecked signature is
        // reported after the files.
        plan.signatureUnchecked = true;
      }
    }
  }

  // A destination given in the request skips the dialog. Otherwise the directory the dialog
  // returns becomes the last directory even when the user cancels.
  if (request.target == Target::DiskFiles) {
    if (request.destination) {
      plan.directory = *request.destination;
    } else {
      const DestinationReply reply = m_dialogs.ChooseDestination(m_destination);
      m_settings.LastDir = reply.directory;
      m_destination = reply.directory;
      if (!reply.ok) return fail(app::Error::Cancel());
      plan.directory = reply.directory;
    }
  }
  return plan;
}

}  // namespace tamrel::container
