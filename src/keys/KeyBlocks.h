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
#include "keys/PubKeyRecord.h"

namespace tamrel::keys {

// The lines of one key text block: "Begin TmrKey30 ..." , the name, the body lines and
// "End TmrKey ...". Refused for a record that cannot be carried (size class above 2,
// expiration year above 4095).
app::Result<std::vector<std::string>> KeyBlockLines(const TPubKeyRecord& record);

struct ImportOutcome {
  std::size_t added = 0;
  std::string lastUserName;  // of the last key added
  bool showSummary = true;   // false when the import stopped on an error
};

// Imports every key text block of the text into the key ring (steps of the Keys page's
// Import; the page then rebuilds its list and shows the summary). recordCount is the key
// ring's record count and grows with every key added.
ImportOutcome ImportKeyBlocks(const app::TextBuffer& text, const std::filesystem::path& keyRing,
                              std::size_t& recordCount, app::Interaction& ui);

struct ExportOutcome {
  std::size_t exported = 0;
  bool readFailed = false;  // the export stopped on a read error (already reported)
};

// Appends the key text blocks of the given records of the key ring to the text, each after
// an empty line. A record that cannot be carried is reported and skipped; a read error is
// reported and stops the export, keeping the lines appended so far.
ExportOutcome ExportKeyBlocks(const std::filesystem::path& keyRing, const std::vector<std::size_t>& indexes,
                              app::TextBuffer& text, app::Interaction& ui);

}  // namespace tamrel::keys
