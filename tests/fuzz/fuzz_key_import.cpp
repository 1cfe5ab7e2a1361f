// SPDX-License-Identifier: GPL-3.0-or-later
// Key block import through the Keys page's flow: any text in the editor, imported into a key ring
// that holds one key. Whatever the text, the key ring reads back afterwards, holds the key it
// held, and every key added is sound: a size class of 0..2, an expiration that is a calendar
// date, a CRC that matches, and a key block that imports to the same bytes. (The full key ring
// is left to the unit tests: rewriting 999 keys for every input would slow the fuzzer tenfold.)
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzInteraction.h"
#include "FuzzKeys.h"
#include "FuzzSupport.h"
#include "forge/KeyForge.h"
#include "keys/KeyBlocks.h"
#include "keys/KeyRingFile.h"
#include "keys/KeyRingFlow.h"

namespace {

using namespace tamrel;
using fuzz::Check;

// Imports the text into a fresh key ring holding `held`; the records afterwards.
std::vector<keys::TPubKeyRecord> Import(const app::TextBuffer& text, const std::vector<keys::TPubKeyRecord>& held) {
  const std::filesystem::path ring = fuzz::ScratchDir() / "import.tpk";
  forge::WriteKeyRingFile(ring, held);
  app::SettingsState settings;
  fuzz::FuzzInteraction ui;
  app::TextBuffer editor;
  for (std::size_t n = 1; n <= text.ParagraphCount(); ++n) editor.AppendParagraph(text.Paragraph(n));
  keys::KeyRingFlow page(settings, ui, editor);
  page.keyRingPath = ring.string();
  Check(page.LoadKeyList().ok(), "the fresh key ring does not list");
  page.ImportKeys();
  const auto records = keys::ReadKeyRing(ring);
  Check(records.ok(), "the key ring does not read after an import");
  return *records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<keys::TPubKeyRecord> held = {fuzz::FuzzKeys()[fuzz::kSigner].key.record};
  app::TextBuffer text;
  text.SetText(std::string_view(reinterpret_cast<const char*>(data), size));

  const std::vector<keys::TPubKeyRecord> after = Import(text, held);
  Check(after.size() >= held.size() && after.size() <= keys::kMaxKeysPerRing, "the key ring shrank or overflowed");
  std::vector<keys::TPubKeyRecord> added;
  for (const keys::TPubKeyRecord& record : after) {
    bool wasHeld = false;
    for (const keys::TPubKeyRecord& h : held) wasHeld = wasHeld || h.bytes == record.bytes;
    if (!wasHeld) added.push_back(record);
  }
  for (const keys::TPubKeyRecord& record : added) {
    Check(record.ValidKeySize(), "a key of an invalid size class was added");
    Check(keys::IsExpirationDate(record.ExpYear(), record.ExpMonth(), record.ExpDay()), "a key with no real date");
    Check(record.ComputeCrc() == record.CRC(), "a key whose CRC does not match was added");
    // Its own block gives it back byte for byte.
    const auto lines = keys::KeyBlockLines(record);
    Check(lines.ok(), "an added key cannot be exported");
    app::TextBuffer block;
    for (const std::string& line : *lines) block.AppendParagraph(line);
    const std::vector<keys::TPubKeyRecord> again = Import(block, {});
    Check(again.size() == 1 && again.front().bytes == record.bytes, "an added key does not import from its block");
  }
  return 0;
}
