// SPDX-License-Identifier: GPL-3.0-or-later
// What the container flows need of the window layer beyond the common interaction
// interface: the password dialog, the decrypt key dialog and the destination directory dialog.
#pragma once

#include <optional>
#include <string>

#include "app/Interaction.h"
#include "crypto/SecureWipe.h"

namespace tamrel::container {

class DecryptKeyRequest;

// The password dialog of a private-key container.
struct PasswordRequest {
  std::string caption;    // the container's display name
  std::string caseLabel;  // "Case sensitivity is ON" or "Case sensitivity is OFF"
};

struct DestinationReply {
  bool ok = false;        // false: cancelled
  std::string directory;  // the directory the dialog had open when it closed
};

class ContainerDialogs {
 public:
  virtual ~ContainerDialogs() = default;
  // The typed password, or nullopt when the dialog was not closed with OK.
  virtual std::optional<crypto::SecretString> AskPassword(const PasswordRequest& request) = 0;
  // Shows the decrypt key dialog modally over its logic (see DecryptKeyRequest); true when it
  // was closed with OK, which its Decrypt buttons do once their checks pass.
  virtual bool RunDecryptKeyDialog(DecryptKeyRequest& request) = 0;
  // The destination directory dialog ("Select Destination Directory"), opened in the given
  // directory with the focus on OK.
  virtual DestinationReply ChooseDestination(const std::string& directory) = 0;
};

}  // namespace tamrel::container
