// SPDX-License-Identifier: GPL-3.0-or-later
// Answers without a user.
#include "capi/QuietInteraction.h"

#include <algorithm>

#include "container/DecryptKeyRequest.h"
#include "keys/KeySelectionRequest.h"

namespace tamrel::capi {

namespace {

// These progress windows draw nothing and never ask to cancel, so every long computation and copy
// runs to its end.
class QuietBigNumProgress : public app::BigNumProgressWindow {
 public:
  void SetMeter(int /*percent*/) override {}
  bool CancelRequested() override { return false; }
};

class QuietByteProgress : public app::ByteProgressWindow {
 public:
  void SetCaption(const std::string& /*caption*/) override {}
  void SetDetail(const std::string& /*detail*/) override {}
  void SetMeters(int /*current*/, int /*all*/) override {}
  bool CancelRequested() override { return false; }
};

}  // namespace

app::Button QuietInteraction::Message(const app::MessageRequest& request) {
  // Only errors and warnings are remembered. FlowFailure lends their text to a failure that
  // carries none.
  if (request.kind == app::MessageKind::Error || request.kind == app::MessageKind::Warning) m_lastShown = request;
  const auto offers = [&](app::Button b) {
    return std::find(request.buttons.begin(), request.buttons.end(), b) != request.buttons.end();
  };
  // With no buttons or only one, there is no choice to make; an empty list is answered with Ok.
  if (request.buttons.size() <= 1) return request.buttons.empty() ? app::Button::Ok : request.buttons.front();
  // A request whose id was accepted beforehand gets Yes when Yes is offered. Otherwise it gets Ok,
  // even if Ok is not among the buttons.
  if (m_accepted.contains(request.id)) return offers(app::Button::Yes) ? app::Button::Yes : app::Button::Ok;
  // Any other question gets the answer that changes nothing: No where it is offered, else Cancel.
  if (offers(app::Button::No)) return app::Button::No;
  return app::Button::Cancel;
}

app::FileDialogReply QuietInteraction::ChooseFile(const app::FileDialogRequest& request) {
  // No file is ever chosen; the reply only hands back the initial directory.
  return {std::nullopt, request.initialDirectory};
}

std::unique_ptr<app::BigNumProgressWindow> QuietInteraction::ShowBigNumProgress(const std::string& /*caption*/,
                                                                                const std::string& /*detail*/) {
  return std::make_unique<QuietBigNumProgress>();
}

std::unique_ptr<app::ByteProgressWindow> QuietInteraction::ShowByteProgress(const std::string& /*caption*/) {
  return std::make_unique<QuietByteProgress>();
}

std::optional<crypto::SecretString> QuietInteraction::AskPassword(const container::PasswordRequest& /*request*/) {
  // The stored password is given out once and then emptied, so a second ask after a wrong password
  // gets nullopt instead of the same password again.
  return std::exchange(m_password, std::nullopt);
}

bool QuietInteraction::RunDecryptKeyDialog(container::DecryptKeyRequest& dialog) {
  // Each run of the dialog uses one queued answer, and an empty queue declines the dialog.
  if (m_keyAnswers.empty()) return false;
  // The answer is taken off the queue before it is tried, so a failed answer is not used again on
  // the next run.
  KeyAnswer answer = std::move(m_keyAnswers.front());
  m_keyAnswers.pop_front();
  if (!dialog.LoadKeyRing(answer.keyRing)) return false;  // told why
  dialog.Prepare();
  container::DropDownList& entries = answer.trustee ? dialog.trusteeList : dialog.recipientList;
  const std::vector<keys::KeyId>& entryIds = answer.trustee ? dialog.trusteeIds : dialog.recipientIds;
  // An entry index past the list declines the dialog instead of selecting a line that does not
  // exist.
  if (answer.entry >= entryIds.size()) return false;
  entries.itemIndex = static_cast<int>(answer.entry);
  // The ring's line of the entry's key; none leaves the dialog's own check to say so.
  dialog.publicKeys.itemIndex = -1;
  // The last matching line wins. With no match the index stays -1.
  for (std::size_t i = 0; i < dialog.publicKeyIds.size(); ++i)
    if (dialog.publicKeyIds[i] == entryIds[answer.entry]) dialog.publicKeys.itemIndex = static_cast<int>(i);
  // The password is moved into the dialog, which then holds the only copy.
  dialog.password = std::move(answer.password);
  return answer.trustee ? dialog.DecryptAsTrustee() : dialog.DecryptAsRecipient();
}

void QuietInteraction::RunKeySelectionDialog(keys::KeySelectionRequest& dialog) {
  // Without a selection the dialog is accepted with no line chosen.
  dialog.itemIndex = -1;
  if (m_selection) {
    dialog.SelectKeyRing = m_selection->keyRing;
    dialog.Prepare();
    // The last equal key, as the dialog preselects the last equal one.
    dialog.itemIndex = -1;
    for (std::size_t i = 0; i < dialog.ids.size(); ++i)
      if (dialog.ids[i] == m_selection->key) dialog.itemIndex = static_cast<int>(i);
  }
  dialog.Accept();
}

container::DestinationReply QuietInteraction::ChooseDestination(const std::string& directory) {
  // The reply is false together with the directory that was passed in.
  return {false, directory};
}

}  // namespace tamrel::capi
