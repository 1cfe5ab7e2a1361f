// SPDX-License-Identifier: GPL-3.0-or-later
// Loads OpenSSL's legacy provider beside the default one.
#include "OpenSslLegacy.h"

#include <openssl/provider.h>

#include <cstdlib>

namespace tamrel::test {

namespace {
OSSL_PROVIDER* g_legacy = nullptr;
OSSL_PROVIDER* g_default = nullptr;

// Unloaded before OpenSSL's own clean-up runs, so leak checkers see nothing left behind.
void UnloadProviders() {
  if (g_legacy != nullptr) OSSL_PROVIDER_unload(g_legacy);
  if (g_default != nullptr) OSSL_PROVIDER_unload(g_default);
  g_legacy = g_default = nullptr;
}
}  // namespace

bool LoadOpenSslLegacy() {
  static const bool loaded = [] {
    g_legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    g_default = OSSL_PROVIDER_load(nullptr, "default");
    std::atexit(UnloadProviders);
    return g_legacy != nullptr && g_default != nullptr;
  }();
  return loaded;
}

}  // namespace tamrel::test
