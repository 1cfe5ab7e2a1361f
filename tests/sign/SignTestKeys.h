// SPDX-License-Identifier: GPL-3.0-or-later
// Real keys for the signature tests, made once per test program: one signer per size class
// and a second 512-bit key that signs nothing the tests verify with.
#pragma once

#include <cstdint>

#include "forge/KeyForge.h"

namespace tamrel::test {

// Size 0: "-0051A7ED", size 1: "+00B0B001", size 2: "*1536AB0C"; all expire 31 Dec 2099.
// Each is made on first use only: the larger ones cost time.
inline const forge::ForgedKey& SignerKey(std::uint8_t keySize = 0) {
  if (keySize == 1) {
    static const forge::ForgedKey key =
        forge::ForgeKey("Bob Big <bob@x>", 1, 0x00B0B001u, "bob's pw", {2099, 12, 31}, 502);
    return key;
  }
  if (keySize == 2) {
    static const forge::ForgedKey key =
        forge::ForgeKey("Hugo Huge <hugo@x>", 2, 0x1536AB0Cu, "hugo's pw", {2099, 12, 31}, 503);
    return key;
  }
  static const forge::ForgedKey key =
      forge::ForgeKey("Sam Signer <sam@x>", 0, 0x0051A7EDu, "sam's pw", {2099, 12, 31}, 501);
  return key;
}

// "-0BADBEEF".
inline const forge::ForgedKey& OtherKey() {
  static const forge::ForgedKey key = forge::ForgeKey("Olga Other", 0, 0x0BADBEEFu, "olga's pw", {2099, 12, 31}, 504);
  return key;
}

}  // namespace tamrel::test
