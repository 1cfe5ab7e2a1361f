// SPDX-License-Identifier: GPL-3.0-or-later
// Public key text blocks: export of key records as text and import of every block found in
// a text into a key ring, with P and G rebuilt and the record's CRC checked.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Error.h"
#include "app/Interaction.h"
#include "app/TextBuffer.h"
#include "keys/KeyRingLock.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::keys {

// The lines of one key text block: "Begin TmrKey30 ..." , the name, the body lines and
// "End TmrKey ...". Refused for a record that cannot be carried (size class above 2,
// expiration year above 4095).
app::Result<std::vector<std::string>> KeyBlockLines(const TPubKeyRecord& record);

struct ImportedKey {
  std::string keyId;  // key ID string
  std::string userName;
};

struct RefusedKey {
  std::string keyId;  // as the block names it
  app::Error reason;  // with the message shown
};

struct ImportOutcome {
  std::vector<ImportedKey> added;   // in the order they were added
  std::vector<RefusedKey> refused;  // blocks refused with a message (date, prime, CRC)
  std::size_t dropped = 0;          // blocks dropped without a message (size mark, End line)
  bool cancelled = false;           // Cancel in the progress window
  std::optional<app::Error> stop;   // the error that ended the import (shown); no summary follows
};

// Imports every key text block of the text into the key ring (steps of the Keys page's
// Import; the page then rebuilds its list and shows the summary). recordCount is the key
// ring's record count and grows with every key added.
ImportOutcome ImportKeyBlocks(const app::TextBuffer& text, const std::filesystem::path& keyRing,
                              std::size_t& recordCount, app::Interaction& ui, const LockWait& wait = {});

struct ExportOutcome {
  std::size_t exported = 0;
  std::vector<RefusedKey> refused;  // records a key text block cannot carry (shown)
  std::optional<app::Error> stop;   // the read error that stopped the export (shown)
};

// Appends the key text blocks of the given records of the key ring to the text, each after
// an empty line. A record that cannot be carried is reported and skipped; a read error is
// reported and stops the export, keeping the lines appended so far.
ExportOutcome ExportKeyBlocks(const std::filesystem::path& keyRing, const std::vector<std::size_t>& indexes,
                              app::TextBuffer& text, app::Interaction& ui);

}  // namespace tamrel::keys
