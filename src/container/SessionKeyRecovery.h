// SPDX-License-Identifier: GPL-3.0-or-later
// Session key recovery of an open container: the private-key form from the container's
// password, the public-key form from a recipient's password or from enough trustees'
// passwords; the key is proved by the header's check value before the container's cipher
// takes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/Error.h"
#include "app/Interaction.h"
#include "container/ContainerFormat.h"
#include "container/DecryptKeyRequest.h"
#include "crypto/SecureWipe.h"

namespace tamrel::container {

struct Container;
class ContainerDialogs;

// Asks for the password(s) by the header form and recovers the session key. On success the
// container's cipher holds its keys and sessionKeyReady is set; otherwise both stay as they
// were. Every message has already been shown through ui when this returns; the error code
// tells Cancelled (no message), WrongKey (check value mismatch), Corrupt (a damaged key
// record or an unreachable trustee threshold) or Internal (the dialog lists another
// container's entries). With passwordTries above 1, a wrong password (after its message) asks
// for the password again, up to that many tries in all.
app::Status RecoverSessionKey(Container& container, DecryptKeyRequest& dialog, app::Interaction& ui,
                              ContainerDialogs& dialogs, int passwordTries = 1);

class SessionKeyRecovery {
 public:
  SessionKeyRecovery(Container& container, DecryptKeyRequest& dialog, app::Interaction& ui, ContainerDialogs& dialogs,
                     int passwordTries = 1)
      : m_container(container), m_dialog(dialog), m_ui(ui), m_dialogs(dialogs), m_passwordTries(passwordTries) {}

  app::Status Run();

 private:
  enum class Unmasked {
    Done,
    Cancelled,
    Damaged,  // the key record cannot be used; message shown
  };

  app::Status PrivateKeyProcedure();
  app::Status PublicKeyProcedure();
  // The entry's 20-byte slot unmasked with the password of the dialog's key, one modular
  // exponentiation under the big-number progress window.
  Unmasked UnmaskEntry(const KeyEntry& entry, const crypto::SecretString& password, std::array<std::uint8_t, 20>& out);

  Container& m_container;
  DecryptKeyRequest& m_dialog;
  app::Interaction& m_ui;
  ContainerDialogs& m_dialogs;
  int m_passwordTries;
};

}  // namespace tamrel::container
