// SPDX-License-Identifier: GPL-3.0-or-later
// The small fixed key ring of the flow targets and their seeds: real 512-bit keys made by the
// test writer (the same in every process), with the passwords that go with them, so that a
// fuzzed container or signature can get past the password and key checks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "forge/KeyForge.h"

namespace tamrel::fuzz {

struct FuzzKey {
  forge::ForgedKey key;
  std::string password;
  std::string keyId;  // the key ID string
};

// Recipient, two trustees and a signer, in this order.
const std::vector<FuzzKey>& FuzzKeys();
inline constexpr std::size_t kRecipient = 0;
inline constexpr std::size_t kFirstTrustee = 1;
inline constexpr std::size_t kSigner = 3;

// The passwords private-key containers are tried with; seeds use the first.
const std::vector<std::string>& ContainerPasswords();

// The key ring of the four keys, written once into the scratch directory.
const std::filesystem::path& FuzzKeyRing();

}  // namespace tamrel::fuzz
