// Wiping of secrets (passwords, keys, shares, key schedules) that the optimiser may not remove.
#pragma once

#include <cstddef>

namespace tamrel::crypto {

void SecureWipe(void* data, std::size_t length) noexcept;

template <typename T>
void SecureWipeObject(T& object) noexcept {
  SecureWipe(&object, sizeof(T));
}

}  // namespace tamrel::crypto
