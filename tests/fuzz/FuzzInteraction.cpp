// SPDX-License-Identifier: GPL-3.0-or-later
// The user of the flow targets.
#include "FuzzInteraction.h"

#include <cstdio>
#include <cstdlib>

#include "FuzzKeys.h"
#include "container/DecryptKeyRequest.h"
#include "keys/KeySelectionRequest.h"

namespace tamrel::fuzz {

namespace {

// Trustee decryption shows the dialog once per share; a user would give up after a while.
constexpr int kMaxKeyDialogShowings = 12;

// Progress window for big-number work that ignores every meter update and never asks to cancel, so
// the operation always runs to its end.
struct Meter : app::BigNumProgressWindow {
  void SetMeter(int) override {}
  bool CancelRequested() override { return false; }
};

// The same for byte progress: caption, detail and meters are dropped, and cancellation is never
// requested.
struct Meters : app::ByteProgressWindow {
  void SetCaption(const std::string&) override {}
  void SetDetail(const std::string&) override {}
  void SetMeters(int, int) override {}
  bool CancelRequested() override { return false; }
};

}  // namespace

// Every message is counted, then answered with the first button the request offers, or Ok when it
// lists none.
app::Button FuzzInteraction::Message(const app::MessageRequest& request) {
  ++messages;
  // For reading what a reproducer does: TAMREL_FUZZ_VERBOSE=1 fuzz_x FILE.
  static const bool verbose = std::getenv("TAMREL_FUZZ_VERBOSE") != nullptr;
  // The environment variable is read once, on the first message of the process; any value, even an
  // empty one, turns the printing on, since only its presence is tested.
  if (verbose) std::fprintf(stderr, "message: %s\n", request.text.c_str());
  return request.buttons.empty() ? app::Button::Ok : request.buttons.front();
}

// The dialog title is the key into the target's file map. An unknown title gives no path and
// leaves the directory as it was, which the caller sees as a cancel. Otherwise the reply is the
// path and its parent directory, e.g. "/tmp/a/box.tmr" with "/tmp/a".
app::FileDialogReply FuzzInteraction::ChooseFile(const app::FileDialogRequest& request) {
  const auto chosen = files.find(request.title);
  if (chosen == files.end()) return {std::nullopt, request.initialDirectory};
  return {chosen->second, std::filesystem::path(chosen->second).parent_path().string()};
}

std::unique_ptr<app::BigNumProgressWindow> FuzzInteraction::ShowBigNumProgress(const std::string&, const std::string&) {
  return std::make_unique<Meter>();
}

std::unique_ptr<app::ByteProgressWindow> FuzzInteraction::ShowByteProgress(const std::string&) {
  return std::make_unique<Meters>();
}

// Kept for ClipboardText to return; setting always succeeds.
bool FuzzInteraction::SetClipboardText(const std::string& text) {
  clipboard = text;
  return true;
}

// Every request gets the one password the target chose, whatever the request asks for.
std::optional<crypto::SecretString> FuzzInteraction::AskPassword(const container::PasswordRequest&) {
  return crypto::SecretString(password);
}

// The count rises before the limit test, so from the thirteenth showing on the call returns false
// without touching the dialog. Up to then the entry chosen rotates with the showing: showing 5
// over 3 entries selects index 2. A public key matches when its item starts with a fixed key's ID
// string and that ID equals the selected entry; the last match wins.
bool FuzzInteraction::RunDecryptKeyDialog(container::DecryptKeyRequest& dialog) {
  const int showing = m_keyDialogShowings++;
  if (showing >= kMaxKeyDialogShowings) return false;
  dialog.Prepare();
  // The fixed ring is loaded only when the dialog holds another one.
  if (dialog.keyRing != FuzzKeyRing().string()) dialog.LoadKeyRing(FuzzKeyRing().string());
  // The trustee path is taken only when the target asked for it and the dialog allows it.
  const bool trustee = trusteeDecryption && dialog.trusteeDecryptEnabled;
  container::DropDownList& entries = trustee ? dialog.trusteeList : dialog.recipientList;
  if (!entries.items.empty()) entries.itemIndex = showing % static_cast<int>(entries.items.size());
  // The key of ours that matches the entry, with its password; else the first, which the
  // dialog refuses.
  dialog.publicKeys.itemIndex = dialog.publicKeys.items.empty() ? -1 : 0;
  std::string keyPassword = "no such key";
  for (std::size_t i = 0; i < dialog.publicKeys.items.size(); ++i) {
    for (const FuzzKey& key : FuzzKeys()) {
      if (dialog.publicKeys.items[i].compare(0, key.keyId.size(), key.keyId) != 0 || key.keyId != entries.Selected())
        continue;
      dialog.publicKeys.itemIndex = static_cast<int>(i);
      keyPassword = key.password;
    }
  }
  dialog.password = crypto::SecretString(keyPassword);
  return trustee ? dialog.DecryptAsTrustee() : dialog.DecryptAsRecipient();
}

// Always accepts, with the directory the target chose.
container::DestinationReply FuzzInteraction::ChooseDestination(const std::string&) { return {true, destination}; }

// Ring and key ID are set before Prepare and Accept run, so the selection always lands on the
// signer's key.
void FuzzInteraction::RunKeySelectionDialog(keys::KeySelectionRequest& dialog) {
  dialog.SelectKeyRing = FuzzKeyRing().string();
  dialog.SelectKeyID = FuzzKeys()[kSigner].keyId;
  dialog.Prepare();
  dialog.Accept();
}

}  // namespace tamrel::fuzz
