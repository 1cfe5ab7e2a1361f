// SPDX-License-Identifier: GPL-3.0-or-later
// Key lookup in a ring, record by record.
#include "capi/KeyLookup.h"

#include "capi/LastError.h"
#include "keys/KeyRingFile.h"

namespace tamrel::capi {

int RingFailure(const tamrel_keyring& ring, const app::Error& error) {
  switch (error.code) {
    case app::ErrorCode::Io:
      return SetError(kIo, "Error opening " + ring.fileName, error.systemError);
    case app::ErrorCode::UnsupportedFormat:
      return SetError(kUnsupportedFormat, "Unrecognized format in " + ring.fileName);
    case app::ErrorCode::LimitExceeded:
      return SetError(error);
    default:
      // Records lost since the ring was counted.
      return SetError(kIo, "Error reading " + ring.fileName);
  }
}

std::optional<keys::TPubKeyRecord> FindRingKey(const tamrel_keyring& ring, const keys::KeyIdPattern& wanted,
                                               const std::string& shown) {
  std::optional<keys::TPubKeyRecord> found;
  std::size_t seen = 0;
  const app::Status read = keys::ForEachKeyRecord(ring.path, [&](std::size_t /*index*/, const keys::TPubKeyRecord& r) {
    // A ring grown past what rings hold since it was opened is read no further.
    if (++seen <= keys::kMaxKeysPerRing && wanted.Matches(keys::KeyId::Of(r))) found = r;
  });
  if (!read) {
    RingFailure(ring, read.error());
    return std::nullopt;
  }
  if (!found) SetError(kUnknownKey, "key " + shown + " is not in " + ring.fileName);
  return found;
}

}  // namespace tamrel::capi
