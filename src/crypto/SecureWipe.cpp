// SPDX-License-Identifier: GPL-3.0-or-later
// Wiping of secrets that the optimiser may not remove.
#include "crypto/SecureWipe.h"

namespace tamrel::crypto {

void SecureWipe(void* data, std::size_t length) noexcept {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (length-- > 0) *p++ = 0;
}

}  // namespace tamrel::crypto
