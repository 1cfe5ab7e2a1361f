// SPDX-License-Identifier: GPL-3.0-or-later
// Wiping of secrets that the optimiser may not remove.
#include "crypto/SecureWipe.h"

#include <cstring>

namespace tamrel::crypto {

void SecureWipe(void* data, std::size_t length) noexcept {
  if (length == 0) return;
  std::memset(data, 0, length);
  // The barrier claims to read the memory, so the stores above cannot be dropped as dead.
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace tamrel::crypto
