// SPDX-License-Identifier: GPL-3.0-or-later
// Loads OpenSSL's legacy provider (Blowfish, CAST5, RC4) beside the default one,
// so tests and benchmarks can use those ciphers as independent references.
#pragma once

namespace tamrel::test {

// Idempotent; returns false when the legacy provider is not installed.
bool LoadOpenSslLegacy();

}  // namespace tamrel::test
