// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a key of a key ring handle by its identity, for the calls that take a key ring.
#pragma once

#include <optional>
#include <string>

#include "app/Error.h"
#include "capi/ContainerHandle.h"
#include "keys/KeyId.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::capi {

// Records a failure to read the ring, naming its file without the directory, as the key
// dialogs do.
int RingFailure(const tamrel_keyring& ring, const app::Error& error);

// The last record of the ring with that identity (the dialogs pick the last equal key). On
// failure (nullopt) the status is recorded: the ring's read error, or unknown-key naming `shown`.
std::optional<keys::TPubKeyRecord> FindRingKey(const tamrel_keyring& ring, const keys::KeyIdPattern& wanted,
                                               const std::string& shown);

}  // namespace tamrel::capi
