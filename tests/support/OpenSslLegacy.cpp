// Loads OpenSSL's legacy provider beside the default one.
#include "OpenSslLegacy.h"

#include <openssl/provider.h>

namespace tamrel::test {

bool LoadOpenSslLegacy() {
  static const bool loaded = [] {
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER* def = OSSL_PROVIDER_load(nullptr, "default");
    return legacy != nullptr && def != nullptr;
  }();
  return loaded;
}

}  // namespace tamrel::test
