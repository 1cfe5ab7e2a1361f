// SPDX-License-Identifier: GPL-3.0-or-later
// One call into OpenSSL's ciphers, the reference the cipher tests compare against.
#pragma once

#include "Hex.h"

namespace tamrel::test {

// OpenSSL's cipher by name ("BF-CBC", "CAST5-ECB", "RC4", ...) over data without padding, with
// a key of any length the cipher accepts; iv empty for modes without one. Fails the calling
// test when OpenSSL refuses.
Bytes OpenSslCipher(const char* name, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt = true);

}  // namespace tamrel::test
