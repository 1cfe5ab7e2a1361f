// SPDX-License-Identifier: GPL-3.0-or-later
// One call into OpenSSL's ciphers.
#include "OpenSslCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "OpenSslLegacy.h"

namespace tamrel::test {

Bytes OpenSslCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt) {
  // EXPECT rather than ASSERT: without the legacy provider the fetch below fails and is reported
  // by the check on `ok`.
  EXPECT_TRUE(LoadOpenSslLegacy());
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Bytes out(data.size());
  int outLength = 0;
  const int direction = encrypt ? 1 : 0;
  // The && chain stops at the first failed step, so no later call runs on a null cipher or
  // context. The first init sets the cipher and direction without a key so the key length can be
  // changed. The second init then supplies the key and IV. Padding is off, so Update alone
  // produces all output and no Final call is made.
  const bool ok =
      cipher != nullptr && ctx != nullptr &&
      EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, direction) == 1 &&
      EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) == 1 &&
      EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), direction) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
      EVP_CipherUpdate(ctx, out.data(), &outLength, data.data(), static_cast<int>(data.size())) == 1;
  EXPECT_TRUE(ok) << name;
  EXPECT_EQ(static_cast<std::size_t>(outLength), data.size());
  // Both frees run even after a failure; OpenSSL's free functions accept null.
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  return out;
}

}  // namespace tamrel::test
