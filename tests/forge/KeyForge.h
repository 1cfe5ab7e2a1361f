// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only public keys: real keys made with GMP's primality test (the product never makes
// keys), cheap synthetic records for file tests, and key ring files written as given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/BigNum.h"
#include "keys/PubKeyRecord.h"

namespace tamrel::forge {

struct ForgedKey {
  keys::TPubKeyRecord record;
  crypto::BigNum x;  // the private exponent the password gives for this key
};

// A real key, deterministic for a given seed: q a random 160-bit prime; the smallest counter
// at or above a random start for which p = X*q + 1 (derived exactly as import derives it) is
// prime (GMP, 25 rounds); g = 2^X mod p; x from password and KeyID; y = g^x mod p; CRC set.
ForgedKey ForgeKey(const std::string& userName, std::uint8_t keySize, std::uint32_t keyId, const std::string& password,
                   keys::CivilDate expiration, std::uint64_t seed);

// The private exponent of a password for a KeyID: SHA-1 of the password bytes and the KeyID
// most significant byte first, read little-endian, bit 159 cleared.
crypto::BigNum PrivateExponent(const std::string& password, std::uint32_t keyId);

// A record with every field filled (pseudo-random numbers of the right size, P with a non-zero
// top word, expiration 31 Dec 2099) and a valid CRC, but no real key. Deterministic.
keys::TPubKeyRecord SyntheticRecord(const std::string& userName, std::uint8_t keySize, std::uint32_t keyId);

// The magic followed by the records in the order given. Throws std::runtime_error on failure.
void WriteKeyRingFile(const std::filesystem::path& path, const std::vector<keys::TPubKeyRecord>& records);

}  // namespace tamrel::forge
