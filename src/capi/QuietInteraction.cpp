// SPDX-License-Identifier: GPL-3.0-or-later
// Answers without a user.
#include "capi/QuietInteraction.h"

#include <algorithm>

namespace tamrel::capi {

namespace {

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
  if (request.kind == app::MessageKind::Error || request.kind == app::MessageKind::Warning) m_lastShown = request;
  // A question gets the answer that changes nothing: No where it is offered, else Cancel.
  const auto offers = [&](app::Button b) {
    return std::find(request.buttons.begin(), request.buttons.end(), b) != request.buttons.end();
  };
  if (request.buttons.size() <= 1) return request.buttons.empty() ? app::Button::Ok : request.buttons.front();
  if (offers(app::Button::No)) return app::Button::No;
  return app::Button::Cancel;
}

app::FileDialogReply QuietInteraction::ChooseFile(const app::FileDialogRequest& request) {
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
  return std::exchange(m_password, std::nullopt);
}

bool QuietInteraction::RunDecryptKeyDialog(container::DecryptKeyRequest& /*request*/) { return false; }

container::DestinationReply QuietInteraction::ChooseDestination(const std::string& directory) {
  return {false, directory};
}

}  // namespace tamrel::capi
