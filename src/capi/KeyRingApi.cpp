// SPDX-License-Identifier: GPL-3.0-or-later
// The exported key ring calls: a key ring file read again at every call, its keys' facts, and
// the import and export of key text blocks through the Keys page's own steps.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/TextBuffer.h"
#include "app/TextFile.h"
#include "capi/CallSupport.h"
#include "capi/ContainerHandle.h"
#include "capi/KeyLookup.h"
#include "capi/LastError.h"
#include "capi/QuietInteraction.h"
#include "keys/KeyBlocks.h"
#include "keys/KeyRingFile.h"
#include "tamrel/tamrel.h"

namespace capi = tamrel::capi;
namespace app = tamrel::app;
namespace keys = tamrel::keys;
using capi::Usage;

namespace {

// Counts the ring's whole records now. A ring holding more keys than any ring may (the import
// stops at that many) is refused, so no call reads an unbounded number of records.
int Recount(tamrel_keyring& ring) {
  // An open failure is reported through RingFailure, which names the file without its directory.
  auto reader = keys::KeyRingReader::Open(ring.path);
  if (!reader) return capi::RingFailure(ring, reader.error());
  // The limit is checked before ring.count is stored, so a refused ring leaves the previous count
  // in place.
  if ((*reader)->RecordCount() > keys::kMaxKeysPerRing)
    return capi::SetError(capi::kLimitExceeded,
                          ring.fileName + " holds more than " + std::to_string(keys::kMaxKeysPerRing) + " keys");
  ring.count = static_cast<std::size_t>((*reader)->RecordCount());
  return capi::kOk;
}

int OpenRing(tamrel_keyring** out, const char* path) {
  auto ring = std::make_unique<tamrel_keyring>();
  std::error_code ec;
  // The absolute path keeps every later call on the same file even if the working directory
  // changes. If that conversion fails, the path is kept as given.
  ring->path = std::filesystem::absolute(path, ec).string();
  if (ec) ring->path = path;
  // Messages name only the last component of the path as the caller gave it.
  ring->fileName = std::filesystem::path(path).filename().string();
  // Every call reads the ring again: a pipe would give its keys once and then wait forever.
  const std::filesystem::file_type type = std::filesystem::status(ring->path, ec).type();
  // A missing file passes here and fails in Recount with an open error. When status cannot be read
  // for another reason, the type is none and is refused here.
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found)
    return capi::SetError(capi::kIo, "Error opening " + ring->fileName + ": not a regular file");
  // The handle is released to the caller only after a successful count. Otherwise the unique_ptr
  // deletes it and *out stays null.
  if (int status = Recount(*ring); status != capi::kOk) return status;
  *out = ring.release();
  return capi::kOk;
}

// The number of line breaks a text would give paragraphs for.
std::size_t LineBreaks(const char* text, std::size_t size) {
  // A "\r\n" pair counts once, at its "\n", while a lone "\r" counts alone. For example,
  // "a\r\nb\rc\n" gives 3.
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < size; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n'))) ++breaks;
  return breaks;
}

}  // namespace

extern "C" {

TAMREL_API int tamrel_keyring_open(tamrel_keyring** out, const char* path) {
  return capi::Guard([&] {
    // *out is cleared right after its check, so every later failure leaves the caller holding
    // null.
    if (out == nullptr) return Usage("no place for the handle");
    *out = nullptr;
    if (path == nullptr) return Usage("no path");
    return OpenRing(out, path);
  });
}

TAMREL_API int tamrel_keyring_create(tamrel_keyring** out, const char* path, unsigned flags) {
  return capi::Guard([&] {
    if (out == nullptr) return Usage("no place for the handle");
    *out = nullptr;
    if (path == nullptr) return Usage("no path");
    const bool replace = (flags & TAMREL_KEYRING_REPLACE) != 0;
    // Without the replace flag, an existing file fails with EEXIST, which is reported as kExists
    // and not as an I/O error.
    if (app::Status created = keys::CreateKeyRing(path, replace); !created) {
      if (created.error().systemError == EEXIST)
        return capi::SetError(capi::kExists, std::filesystem::path(path).filename().string() + " already exists");
      return capi::SetError(created.error());
    }
    return OpenRing(out, path);
  });
}

TAMREL_API void tamrel_keyring_free(tamrel_keyring* ring) {
  // Deleting a null handle does nothing, so freeing null is allowed.
  capi::Guard([&] {
    delete ring;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_keyring_count(tamrel_keyring* ring, size_t* count) {
  return capi::Guard([&] {
    if (ring == nullptr || count == nullptr) return Usage("no key ring or no count");
    *count = 0;
    // The count is zeroed first, so a failed recount leaves the caller with 0.
    if (int status = Recount(*ring); status != capi::kOk) return status;
    *count = ring->count;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_keyring_key(tamrel_keyring* ring, size_t index, tamrel_key_info* info) {
  return capi::Guard([&] {
    if (ring == nullptr || info == nullptr) return Usage("no key ring or no info");
    // A struct_size smaller than a size_t is taken as never set.
    if (info->struct_size < sizeof(std::size_t)) return Usage("struct_size not set");
    const auto record = keys::ReadKeyRecord(ring->path, index);
    if (!record) {
      // A truncated read at this index means there is no record there, which is a caller's mistake
      // and not a damaged ring.
      if (record.error().code == app::ErrorCode::Truncated) return Usage("no key of that index");
      return capi::RingFailure(*ring, record.error());
    }
    // The strings live in the handle, so the pointers given out stay valid until the next
    // tamrel_keyring_key call on this ring or until it is freed.
    ring->keyId = keys::KeyIdString(*record);
    ring->userName = record->UserName();
    tamrel_key_info all{};
    all.struct_size = sizeof all;
    all.key_id = ring->keyId.c_str();
    all.user_name = ring->userName.c_str();
    // For example, KeySize() 1 gives 512 * 2 = 1024 bits. A key size that is not valid gives 0.
    all.bits = record->ValidKeySize() ? 512 * (record->KeySize() + 1) : 0;
    all.expiry_year = record->ExpYear();
    all.expiry_month = record->ExpMonth();
    all.expiry_day = record->ExpDay();
    all.expired = keys::IsExpired(*record, keys::Today()) ? 1 : 0;
    // Only as many bytes as the caller's struct holds are copied, and struct_size then reports how
    // many that was. A larger struct gets sizeof all.
    const std::size_t size = std::min(info->struct_size, sizeof all);
    std::memcpy(static_cast<void*>(info), &all, size);
    info->struct_size = size;
    return capi::kOk;
  });
}

TAMREL_API int tamrel_keyring_import(tamrel_keyring* ring, const char* text, size_t size, size_t* added,
                                     size_t* refused) {
  // The counts are zeroed before the guard runs, so they are zero even when the call fails before
  // any import.
  if (added != nullptr) *added = 0;
  if (refused != nullptr) *refused = 0;
  return capi::Guard([&] {
    if (ring == nullptr || (text == nullptr && size > 0)) return Usage("no key ring or no text");
    // The text is taken within the limits of the editor the tool reads key blocks into.
    if (size > app::kTextInMemory.bytes || LineBreaks(text, size) >= app::kTextInMemory.lines)
      return capi::SetError(capi::kLimitExceeded, "the text is larger than an import takes");
    // The fresh count lets a full ring be refused before any block is parsed.
    if (int status = Recount(*ring); status != capi::kOk) return status;
    if (ring->count >= keys::kMaxKeysPerRing)
      return capi::SetError(capi::kLimitExceeded, "This key ring is full: 1000 keys maximum.");
    app::TextBuffer blocks;
    blocks.SetText({text, size});
    capi::QuietInteraction ui;
    // The import works on a local copy, so ring->count changes only through Recount.
    std::size_t count = ring->count;
    const keys::ImportOutcome outcome = keys::ImportKeyBlocks(blocks, ring->path, count, ui);
    // The counts are reported even when the import stopped partway.
    if (added != nullptr) *added = outcome.added.size();
    if (refused != nullptr) *refused = outcome.refused.size();
    if (outcome.stop) return capi::SetError(*outcome.stop);
    // After success the ring is counted again, so ring->count includes the added keys.
    return Recount(*ring);
  });
}

TAMREL_API int tamrel_keyring_export(tamrel_keyring* ring, const char* key_id, const char** text, size_t* size) {
  if (text != nullptr) *text = nullptr;
  if (size != nullptr) *size = 0;
  return capi::Guard([&] {
    if (ring == nullptr || text == nullptr) return Usage("no key ring or no place for the text");
    std::optional<keys::KeyIdPattern> wanted;
    // A null key_id exports every key. An ID that does not parse returns kUsage, with the message
    // TypedKeyId recorded.
    if (key_id != nullptr && !(wanted = capi::TypedKeyId(key_id))) return capi::kUsage;
    std::vector<std::size_t> indexes;
    const app::Status read = keys::ForEachKeyRecord(ring->path, [&](std::size_t i, const keys::TPubKeyRecord& r) {
      // Only records below the index kMaxKeysPerRing are exported, so a ring grown past the limit
      // is cut off there.
      if (i < keys::kMaxKeysPerRing && (!wanted || wanted->Matches(keys::KeyId::Of(r)))) indexes.push_back(i);
    });
    if (!read) return capi::RingFailure(*ring, read.error());
    // Unknown-key is reported only for a named ID. Exporting all keys from an empty ring goes on
    // and yields empty text.
    if (wanted && indexes.empty())
      return capi::SetError(capi::kUnknownKey, "key " + wanted->ToString() + " is not in " + ring->fileName);
    app::TextBuffer blocks;
    capi::QuietInteraction ui;
    const keys::ExportOutcome outcome = keys::ExportKeyBlocks(ring->path, indexes, blocks, ui);
    if (outcome.stop) return capi::SetError(*outcome.stop);
    // Of the refused records, only the first one's reason is reported, as damage.
    if (!outcome.refused.empty()) return capi::SetError(capi::kDamaged, outcome.refused.front().reason.message);
    // Blocks are joined with "\n" and, when any exist, end with one. The text lives in the handle
    // until the next export on this ring or until it is freed.
    ring->exported = blocks.Text("\n");
    if (!ring->exported.empty()) ring->exported += '\n';
    *text = ring->exported.c_str();
    if (size != nullptr) *size = ring->exported.size();
    return capi::kOk;
  });
}

}  // extern "C"
