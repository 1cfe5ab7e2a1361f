// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted answers for the container dialogs: passwords from a queue, the decrypt key dialog
// driven by scripted steps, and the destination directory dialog.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "container/ContainerDialogs.h"
#include "container/DecryptKeyRequest.h"

namespace tamrel::test {

class ScriptedContainerDialogs : public container::ContainerDialogs {
 public:
  ~ScriptedContainerDialogs() override {
    if (lenientPassword) return;
    EXPECT_TRUE(passwords.empty()) << passwords.size() << " password(s) never asked for";
    EXPECT_TRUE(keyDialogSteps.empty()) << keyDialogSteps.size() << " key dialog step(s) never run";
  }

  // Lenient: a password request beyond the queue gets this password, a key dialog beyond the
  // script is cancelled, and nothing is checked at the end.
  std::optional<std::string> lenientPassword;

  // nullopt in the queue: the dialog is cancelled.
  std::deque<std::optional<std::string>> passwords;
  std::vector<container::PasswordRequest> passwordRequests;
  // Each showing of the decrypt key dialog runs the next step; its result is the dialog's.
  std::deque<std::function<bool(container::DecryptKeyRequest&)>> keyDialogSteps;
  // The destination dialog's answer; directory "" keeps the directory it was opened in.
  bool destinationOk = true;
  std::string destination;
  std::vector<std::string> destinationRequests;

  std::optional<crypto::SecretString> AskPassword(const container::PasswordRequest& request) override {
    passwordRequests.push_back(request);
    if (passwords.empty()) {
      if (lenientPassword) return crypto::SecretString(*lenientPassword);
      ADD_FAILURE() << "unexpected password request";
      return std::nullopt;
    }
    std::optional<std::string> answer = passwords.front();
    passwords.pop_front();
    if (!answer) return std::nullopt;
    return crypto::SecretString(*answer);
  }

  bool RunDecryptKeyDialog(container::DecryptKeyRequest& dialog) override {
    if (keyDialogSteps.empty()) {
      if (!lenientPassword) ADD_FAILURE() << "unexpected decrypt key dialog";
      return false;
    }
    auto step = std::move(keyDialogSteps.front());
    keyDialogSteps.pop_front();
    dialog.Prepare();
    return step(dialog);
  }

  container::DestinationReply ChooseDestination(const std::string& directory) override {
    destinationRequests.push_back(directory);
    return {destinationOk, destination.empty() ? directory : destination};
  }
};

}  // namespace tamrel::test
