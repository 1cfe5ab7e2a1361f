// SPDX-License-Identifier: GPL-3.0-or-later
// The hook through which a decryption run has the signature of a signed container checked
// by signature verification, which lives in another part of the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "container/ContainerFormat.h"
#include "container/DecryptOutcome.h"

namespace tamrel::container {

// What the Decrypt flow needs of signature verification, which lives in another part of
// the program: choosing the signer's key before a run and checking the digest after it.
class EmbeddedSignatureCheck {
 public:
  virtual ~EmbeddedSignatureCheck() = default;
  // Lets the user choose the signer's key, offering first the key named by signerKeyId (the
  // signer's key ID string); false when no key was chosen. On true the chosen key's KeySize
  // and KeyID are filled in.
  virtual bool SelectSignerKey(const std::string& signerKeyId, std::uint8_t& keySize, std::uint32_t& keyId) = 0;
  // Checks r and s against the digest of all plaintext with the chosen key, shows the verdict
  // and returns it (Cancelled: no verdict; Unusable: the key record cannot be used, reported),
  // with the error shown for Invalid and Unusable.
  virtual SignatureResult VerifyEmbeddedSignature(const SignatureBlock& block,
                                                  const std::array<std::uint8_t, 20>& digest) = 0;
};

}  // namespace tamrel::container
