// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed keys and key ring of the flow targets.
#include "FuzzKeys.h"

#include "FuzzSupport.h"

namespace tamrel::fuzz {

// Built once, on the first call. The seeds 1 to 4 follow the order of the specs, so every process
// forges the same four keys. Each password goes into ForgeKey and is also kept beside the key,
// along with the record's key ID string.
const std::vector<FuzzKey>& FuzzKeys() {
  static const std::vector<FuzzKey> keys = [] {
    struct Spec {
      const char* name;
      std::uint32_t keyId;
      const char* password;
    };
    const Spec specs[] = {{"Rita Recipient <rita@example.org>", 0x0000A11C, "rita's password"},
                          {"Trudy Trustee", 0x0000717E, "trudy"},
                          {"Tom Trustee <tom@example.org>", 0x0000707E, "tom"},
                          {"Sam Signer <sam@example.org>", 0x00051A7E, "sam"}};
    std::vector<FuzzKey> made;
    std::uint64_t seed = 1;
    for (const Spec& s : specs) {
      forge::ForgedKey key = forge::ForgeKey(s.name, 0, s.keyId, s.password, {2099, 12, 31}, seed++);
      made.push_back({key, s.password, keys::KeyIdString(key.record)});
    }
    return made;
  }();
  return keys;
}

// The first entry, "pw", is also the password SmallBox gives every seed container.
const std::vector<std::string>& ContainerPasswords() {
  static const std::vector<std::string> passwords = {"pw", "Open Sesame", "not the password"};
  return passwords;
}

// Written on the first call only, into the scratch directory, so it is removed when that directory
// is.
const std::filesystem::path& FuzzKeyRing() {
  static const std::filesystem::path path = [] {
    std::vector<keys::TPubKeyRecord> records;
    for (const FuzzKey& k : FuzzKeys()) records.push_back(k.key.record);
    const std::filesystem::path ring = ScratchDir() / "fixed.tpk";
    forge::WriteKeyRingFile(ring, records);
    return ring;
  }();
  return path;
}

}  // namespace tamrel::fuzz
