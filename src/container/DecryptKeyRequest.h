// SPDX-License-Identifier: GPL-3.0-or-later
// The logic of the decrypt key dialog: the user's key ring and public key, the password, the
// recipient and trustee entry lists of the open container, which Decrypt button is the
// default, and the checks its two Decrypt buttons make before the dialog closes with OK. The window only draws this
// state and forwards its events; the CLI fills the fields and presses a Decrypt button; tests script it.
//
// Window protocol: call Prepare when the dialog appears; ChooseKeyRing for "Key Ring"; set the
// lists' itemIndex and password as the user picks and types; set echoAsterisks and call
// ApplyEchoAsterisks when the box is clicked; report focus entering and leaving the two entry
// groups; call DecryptAsRecipient or DecryptAsTrustee for the Decrypt buttons and close the
// dialog with OK when it returns true. Cancel closes it without calling anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Interaction.h"
#include "app/Settings.h"
#include "container/ContainerFormat.h"
#include "crypto/SecureWipe.h"
#include "keys/KeyId.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::container {

// A drop-down list: its lines and the selected one.
struct DropDownList {
  std::vector<std::string> items;
  int itemIndex = -1;  // -1: nothing selected

  bool HasSelection() const { return itemIndex >= 0 && static_cast<std::size_t>(itemIndex) < items.size(); }
  // The selected line, empty when none is.
  std::string Selected() const { return HasSelection() ? items[static_cast<std::size_t>(itemIndex)] : std::string(); }
};

enum class DecryptMode {
  Recipient,
  Trustee,
};

class DecryptKeyRequest {
 public:
  DecryptKeyRequest(app::SettingsState& settings, app::Interaction& ui) : m_settings(settings), m_ui(ui) {}

  static constexpr const char* kNoKeyRing = "No key ring selected";
  // What the password field holds once its password has been taken.
  static constexpr const char* kPasswordTaken = "xxxxxxxxxxxxxxx";

  std::string caption = "Decrypt";

  // "Your Public Key"
  std::string keyRing;                    // full path of the key ring publicKeys lists; empty for none
  DropDownList publicKeys;                // display lines of its keys
  std::vector<keys::KeyId> publicKeyIds;  // the key of each line, for choosing by identity
  std::string keyRingLabel = kNoKeyRing;
  crypto::SecretString password;
  bool echoAsterisks = true;   // "Echo asterisks"
  bool passwordMasked = true;  // the field shows "*" for each character
  bool passwordFocused = false;

  // "Recipient Decryption"
  std::string recipientsLabel = "Recipients:";
  DropDownList recipientList;  // key ID strings of the recipient entries
  std::vector<keys::KeyId> recipientIds;
  bool recipientDecryptDefault = true;

  // "Trustee Decryption"
  std::string trusteesLabel = "Trustees:";
  DropDownList trusteeList;  // key ID strings of the trustee entries
  std::vector<keys::KeyId> trusteeIds;
  bool trusteeDecryptEnabled = false;
  bool trusteeDecryptDefault = false;

  // Refills both entry lists and their labels for a newly opened public-key container.
  void SetEntries(const std::vector<KeyEntry>& recipients, const std::vector<KeyEntry>& trustees,
                  std::uint8_t threshold);

  void Prepare();
  void ChooseKeyRing();
  // Recipient and trustee decryption: true when the checks pass and the dialog closes with OK.
  bool DecryptAsRecipient();
  bool DecryptAsTrustee();
  void ApplyEchoAsterisks();
  void RecipientGroupEnter();
  void RecipientGroupExit();
  void TrusteeGroupEnter();
  void TrusteeGroupExit();

  // Lists the keys of a key ring file and selects the first; on failure (message shown) the
  // list and keyRing stay as they were.
  bool LoadKeyRing(const std::string& path);

  // The typed password; the field keeps fifteen "x" instead, until the next Prepare.
  crypto::SecretString TakePassword();

  // After OK: the decrypt mode, the chosen key's record and the position (0-based) of the
  // chosen entry in the recipient or trustee list.
  DecryptMode decryptMode = DecryptMode::Recipient;
  keys::TPubKeyRecord selectedKey;
  int SelectedEntry() const { return m_selectedEntry; }

  // Trustee decryption can only succeed when 1 <= threshold <= number of trustees.
  static bool ThresholdReachable(std::size_t threshold, std::size_t trustees);
  static std::string UnreachableThresholdText(std::size_t threshold, std::size_t trustees);

 private:
  bool CheckChoice(DecryptMode mode);
  void SelectDefaultEntry(DropDownList& list) const;

  app::SettingsState& m_settings;
  app::Interaction& m_ui;
  int m_defaultKeyLine = -1;  // the line of DefaultKeyID in the last key ring loaded
  std::size_t m_threshold = 0;
  int m_selectedEntry = -1;
};

}  // namespace tamrel::container
